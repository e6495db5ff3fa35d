#include "production/NameTemplate.h"

#include <algorithm>
#include <cstdio>

#include "procedures/FieldProcedures.h"

namespace {

enum class FieldKind { Text, Serial, Address, Bad };

struct CField {
    FieldKind kind = FieldKind::Text;
    std::string text;  // Text: the characters; Bad: the offending field
    int width = 0;     // Serial: the zero-padded width
};

// The field at position i of the template; i moves behind it.
CField NextField(const std::string& t, std::size_t& i)
{
    CField field;
    if (t[i] != '%') {
        field.text = t.substr(i, 1);
        ++i;
        return field;
    }
    const std::size_t start = i++;
    if (i < t.size() && t[i] == '%') {
        field.text = "%";
        ++i;
        return field;
    }
    if (i < t.size() && t[i] == 'a') {
        field.kind = FieldKind::Address;
        ++i;
        return field;
    }
    if (i < t.size() && t[i] == '0') {
        ++i;
        // The loop stops once the width exceeds DEVICE_NAME_SIZE, so a long run of digits cannot
        // overflow the int. "%0100u" still gives width 100, which the length check then turns
        // down.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && field.width <= DEVICE_NAME_SIZE)
            field.width = field.width * 10 + (t[i++] - '0');
        // "%0u" and "%00u" end up here: a zero must be followed by a width above 0.
        if (field.width == 0)
            field.kind = FieldKind::Bad;
    }
    if (field.kind != FieldKind::Bad && i < t.size() && t[i] == 'u') {
        field.kind = FieldKind::Serial;
        ++i;
        return field;
    }
    field.kind = FieldKind::Bad;
    // The offending text runs up to and including the character that did not fit, so "%x1" is
    // reported as "%x" and a lone "%" at the end as "%". Moving i to the end stops the caller's
    // walk.
    field.text = t.substr(start, i < t.size() ? i - start + 1 : i - start);
    i = t.size();
    return field;
}

int Digits(std::uint64_t value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::string SerialText(std::uint64_t serial, int width)
{
    std::string digits = std::to_string(serial);
    // The width is a minimum: 7 with width 3 gives "007", while 12345 stays whole.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

constexpr int ADDRESS_FIELD_CHARS = 6;

} // namespace

bool CheckNameTemplate(const std::string& nameTemplate, std::uint64_t maxSerial, std::string& error)
{
    if (nameTemplate.empty()) {
        error = "The name template is empty";
        return false;
    }
    // A control character would go to the chip as it stands and show as nothing, or move the cursor.
    const auto control = std::find_if(nameTemplate.begin(), nameTemplate.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control != nameTemplate.end()) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(*control)));
        error = std::string("The name template holds the control character ") + code +
                " at byte " + std::to_string(control - nameTemplate.begin() + 1) + "; a device name takes none";
        return false;
    }
    std::size_t longest = 0;
    for (std::size_t i = 0; i < nameTemplate.size();) {
        const CField field = NextField(nameTemplate, i);
        switch (field.kind) {
        case FieldKind::Text:
            longest += field.text.size();
            break;
        case FieldKind::Address:
            longest += ADDRESS_FIELD_CHARS;
            break;
        case FieldKind::Serial:
            if (maxSerial == 0) {
                error = "The name template's %u needs the serial numbers of --address-pool";
                return false;
            }
            longest += static_cast<std::size_t>(std::max(field.width, Digits(maxSerial)));
            break;
        case FieldKind::Bad:
            error = "The name template holds \"" + field.text + "\"; it knows only %u, %0Nu, %a and %%";
            return false;
        }
    }
    if (longest > static_cast<std::size_t>(DEVICE_NAME_SIZE)) {
        error = "The name template \"" + nameTemplate + "\" can make names of " + std::to_string(longest) +
                " bytes; a device name holds " + std::to_string(DEVICE_NAME_SIZE);
        return false;
    }
    return true;
}

std::string ExpandNameTemplate(const std::string& nameTemplate, std::uint64_t serial, DeviceAddress address)
{
    std::string name;
    for (std::size_t i = 0; i < nameTemplate.size();) {
        const CField field = NextField(nameTemplate, i);
        if (field.kind == FieldKind::Text) {
            name += field.text;
        } else if (field.kind == FieldKind::Serial) {
            name += SerialText(serial, field.width);
        } else if (field.kind == FieldKind::Address) {
            char text[ADDRESS_FIELD_CHARS + 1];
            std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(address & 0xFFFFFF));
            name += text;
        }
    }
    return name;
}
