#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vanride {

// A picture in memory: 8-bit RGBA pixels, rows from the top.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Reads a PNG file (any bit depth or colour type) as RGBA; false and a
// one-line `error` when it cannot be read.
bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& error);
// Writes RGBA pixels as an 8-bit RGBA PNG.
bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error);

// Reads a PNG into 0xAARRGGBB pixels, row by row from the top; false when it
// cannot be read.
bool readImageFile(const std::string& file, int& width, int& height, std::vector<std::uint32_t>& pixels);

}  // namespace vanride
