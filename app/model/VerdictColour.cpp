#include "app/model/VerdictColour.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const CRgb& c)
{
    return 0.2126 * Linear(c.red) + 0.7152 * Linear(c.green) + 0.0722 * Linear(c.blue);
}

// Below this a face is dark: white stands out on it more than black does.
constexpr double DARK_FACE_LUMINANCE = 0.179;

} // namespace

double ContrastRatio(const CRgb& a, const CRgb& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

CRgb VerdictColour(VerifyVerdict verdict, const CRgb& face)
{
    const bool pass = verdict == VERDICT_PASS;
    const auto hue = [pass](int white) { return pass ? CRgb{white, white, 255} : CRgb{255, white, white}; };
    if (Luminance(face) >= DARK_FACE_LUMINANCE)
        return hue(0);
    // Mixing in white keeps the hue and raises the contrast step by step; pure white always gets there on a dark face.
    for (int white = 0; white < 255; ++white) {
        if (ContrastRatio(hue(white), face) >= VERDICT_MIN_CONTRAST)
            return hue(white);
    }
    return hue(255);
}
