#pragma once

#include "procedures/VerifyVerdict.h"

// A colour of 8 bits per channel, in sRGB.
struct CRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const CRgb&) const = default;
};

// The contrast of two colours as accessibility guidelines measure it, 1 to 21.
double ContrastRatio(const CRgb& a, const CRgb& b);

// The least contrast the painted verdict keeps against a dark window face.
constexpr double VERDICT_MIN_CONTRAST = 4.5;

// The colour of the painted verdict over this window face: "Pass" blue and
// "Fail" red, pure on a light face; on a dark face, where pure blue is hardly
// seen, the same hue mixed with just enough white to reach VERDICT_MIN_CONTRAST.
CRgb VerdictColour(VerifyVerdict verdict, const CRgb& face);
