#pragma once

#include <cstdint>

// Takes the bytes of one HCI event (code, parameter length, parameters) from a
// chunk into response, which holds RESPONSE_BUFFER_SIZE bytes, and no byte past
// the event's end. assembled counts the event's bytes so far, also those past
// the buffer, which are counted but never stored. Sets *taken to the chunk
// bytes used; true when the event is complete, its size then in assembled.
bool TakeEventBytes(const std::uint8_t* chunk, int length, std::uint8_t* response, int& assembled, int* taken);
