/*
 * Judges a PNG by its first 24 bytes, without decoding it. The checks go from path to signature to
 * header to size, and the first that fails gives the reason. Pixel data is not read, so an empty
 * result speaks for the header alone.
 */
#include "engine/content/ImageFile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace vanride {

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxSide = 16384;

// Bytes 00 00 04 00 give 1024, whatever the host's byte order.
std::uint32_t bigEndian(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

}  // namespace

std::string pngFault(const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return "no such file";
    if (!std::filesystem::is_regular_file(status)) return "not a file";
    std::ifstream in(file, std::ios::binary);
    // The signature, then the first chunk, which must be the header: its
    // length (13), "IHDR", width and height.
    std::array<unsigned char, 24> head{};
    // Under 24 bytes the read hits the end of the file; a failed open does not, and gives "cannot
    // be read".
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return in.eof() ? "not a PNG image" : "cannot be read";
    if (std::memcmp(head.data(), kSignature.data(), kSignature.size()) != 0 || bigEndian(&head[8]) != 13 ||
        std::memcmp(&head[12], "IHDR", 4) != 0)
        return "not a PNG image";
    // Signature 8, length 4 and type 4 put the width at 16.
    const std::uint32_t width = bigEndian(&head[16]);
    const std::uint32_t height = bigEndian(&head[20]);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fmt::format("a PNG of {}x{} pixels (1 to {} a side)", width, height, kMaxSide);
    return {};
}

}  // namespace vanride
