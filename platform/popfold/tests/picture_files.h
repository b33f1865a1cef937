// Test pictures: small BMP and PNG files written pixel by pixel, screen and
// window captures, and PNG output of a bitmap (for the screenshots).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace popfold_test {

typedef std::function<COLORREF(int x, int y)> PixelFn;

// A 24-bit BMP file.
bool WriteBmp(const std::wstring& path, int width, int height, const PixelFn& pixel);
// A 32-bit PNG file; alpha(x, y) gives each pixel's opacity (255 when null).
bool WritePng(const std::wstring& path, int width, int height, const PixelFn& pixel,
              const std::function<BYTE(int x, int y)>& alpha = nullptr);

// Copies a rectangle of the screen into a new bitmap.
HBITMAP CaptureScreen(const RECT& r);
// Saves a bitmap as a PNG file (folders are made as needed).
bool SavePng(HBITMAP bitmap, const std::wstring& path);
// Pixel of a bitmap as COLORREF.
COLORREF PixelOf(HBITMAP bitmap, int x, int y);

}  // namespace popfold_test
