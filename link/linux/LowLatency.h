#pragma once

// A USB-serial driver holds received bytes until its latency timer runs out
// (16 ms by default on FTDI adapters) unless the port asks for low latency.
// Every command waits for one short answer, so the timer would be paid per command.

// Asks the driver for low latency. True when it took the request and the port
// was not in low latency before, so that TurnOffLowLatency must follow at close.
// A driver without the setting (a pseudo-terminal) refuses, and nothing changes.
bool TurnOnLowLatency(int fd);
// Gives the port its normal latency back.
void TurnOffLowLatency(int fd);
