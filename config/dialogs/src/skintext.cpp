// GDI+ text in Arial.
#include "dialogs/skintext.h"

#include <controls/picture.h>

// Nothing is drawn for a null DC or empty text. If GDI+ cannot make the Arial family, DrawTextPlus
// draws the text instead, with the same arguments.
void DrawStringGdip(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                    Gdiplus::ARGB colour, Gdiplus::RectF layout) {
    if (hdc == nullptr || strText.IsEmpty()) return;
    Gdiplus::GpFontFamily* family = nullptr;
    if (Gdiplus::DllExports::GdipCreateFontFamilyFromName(L"Arial", nullptr, &family) != Gdiplus::Ok) {
        DrawTextPlus(hdc, alignment, fSize, strText, colour, layout);
        return;
    }
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpFont* font = nullptr;
    Gdiplus::GpStringFormat* format = nullptr;
    Gdiplus::GpSolidFill* brush = nullptr;
    // The && chain stops at the first failure, so each object is made only if the ones before it
    // were. The string is drawn only when all five steps succeed.
    if (Gdiplus::DllExports::GdipCreateFromHDC(hdc, &graphics) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateFont(family, fSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint, &font) ==
            Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipSetStringFormatAlign(format, alignment) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateSolidFill(colour, &brush) == Gdiplus::Ok) {
        // A length of -1 tells GDI+ the text is null-terminated.
        Gdiplus::DllExports::GdipDrawString(graphics, strText.GetString(), -1, font, &layout, format, brush);
    }
    // Objects are released in reverse order of creation, each only if it was made. The family
    // always exists here, because its failure returned earlier.
    if (brush) Gdiplus::DllExports::GdipDeleteBrush(brush);
    if (format) Gdiplus::DllExports::GdipDeleteStringFormat(format);
    if (font) Gdiplus::DllExports::GdipDeleteFont(font);
    if (graphics) Gdiplus::DllExports::GdipDeleteGraphics(graphics);
    Gdiplus::DllExports::GdipDeleteFontFamily(family);
}
