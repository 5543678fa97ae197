// The README's screenshot: the explorer running a gun from the library,
// saved as a PNG of the main window. The PNG is read back and compared with
// the pixels it was made from.
#include "fixture.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

// PNG stores integers with the most significant byte first, so the shift runs down from 24: a
// width of 640 (0x280) is appended as 00 00 02 80.
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// The inverse of put32. The caller must make sure that four bytes exist from `at`, as the indexing
// does not check.
uint32_t get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    // Without the cast to uint8_t, a byte of 0x80 or more would be sign-extended where char is
    // signed and would overwrite the higher bits of v.
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(in[at + i]);
    return v;
}

// The length field counts the data alone, while the CRC covers type and data together, so those
// two are joined first. `type` must have four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Eight-bit RGB rows, each with filter byte 0, deflated in one IDAT chunk.
std::string png_of(const Image& img) {
    std::string raw;
    // One filter byte plus three bytes per pixel: a 640x400 image takes 400 * 1921 = 768400 bytes.
    raw.reserve(size_t(img.area.h) * (1 + 3 * size_t(img.area.w)));
    for (int y = 0; y < img.area.h; ++y) {
        raw += '\0';
        for (int x = 0; x < img.area.w; ++x) {
            uint32_t p = img.pixels[size_t(y) * img.area.w + x];
            raw += char((p >> 16) & 0xFF);
            raw += char((p >> 8) & 0xFF);
            raw += char(p & 0xFF);
        }
    }
    // packed_size goes in as the buffer's capacity, the worst case for this input, and comes out
    // as the length really used, to which the buffer is then cut.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
    packed.resize(packed_size);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, uint32_t(img.area.w));
    put32(header, uint32_t(img.area.h));
    // The explicit length is needed because the literal holds zero bytes; without it the string
    // would end after the first two.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, filter 0, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// Reads back what png_of writes: the size and the pixels.
bool pixels_of_png(const std::string& png, int& w, int& h, std::vector<uint32_t>& pixels) {
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 length, 4 type, 13 data, 4
    // CRC. The width therefore starts at 8 + 4 + 4 = 16.
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.size() < 33 || png.compare(12, 4, "IHDR") != 0)
        return false;
    w = int(get32(png, 16));
    h = int(get32(png, 20));
    size_t at = 33;
    std::string packed;
    // Length, type and CRC take 12 bytes, which is also the full size of the empty IEND chunk.
    while (at + 12 <= png.size()) {
        uint32_t length = get32(png, at);
        std::string type = png.substr(at + 4, 4);
        if (type == "IDAT")
            packed += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::string raw(size_t(h) * (1 + 3 * size_t(w)), '\0');
    uLongf raw_size = uLongf(raw.size());
    // The size from the header must match the data exactly: a longer stream does not fit the
    // buffer and fails, a shorter one leaves raw_size below raw.size().
    if (uncompress(reinterpret_cast<Bytef*>(&raw[0]), &raw_size,
                   reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
        raw_size != raw.size())
        return false;
    pixels.clear();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(raw.data()) + size_t(y) * (1 + 3 * size_t(w));
        if (row[0] != 0)
            return false;
        for (int x = 0; x < w; ++x)
            pixels.push_back(uint32_t(row[1 + 3 * x]) << 16 | uint32_t(row[2 + 3 * x]) << 8 | row[3 + 3 * x]);
    }
    return true;
}

TEST_F(ExplorerTest, ScreenshotOfAGunAtWork) {
    namespace fs = std::filesystem;
    if (!fs::exists(library_directory() + "/gosper-gun.life"))
        GTEST_SKIP() << "the library has no gosper-gun.life";
    fs::create_directory_symlink(library_directory(), dir.path("patterns"));
    Session& s = start({"-geometry", "640x400", "gosper-gun"});
    zoom(1, 2);
    // Move the floating gun off the corner, put it in and run it.
    s.click(1, 24, 24);
    s.point(320, 200);
    s.key(XK_I);
    s.key(XK_n);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Number of generations to perform (default= infinite): ", &seen)) << seen;
    s.answer("200");
    s.key(XK_g);
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until(
            [&] {
                seen = s.input_text();
                // The 20 characters are the label (12), the count padded to 7 and the comma.
                return seen.compare(0, 20, "Generations:    200,") == 0;
            },
            timeout(30000)))
            << seen;
    }
    // Stopped after its 200 generations: the picture no longer changes.
    Image shot = s.x.grab(s.main);
    bool still = false;
    // Each round compares two successive grabs with a sync between them. Where the status text
    // cannot be read, this is the only wait for the run to end.
    for (int round = 0; round < 100 && !still; ++round) {
        s.sync();
        Image again = s.x.grab(s.main);
        still = again == shot;
        shot = again;
    }
    ASSERT_TRUE(still) << "the run did not stop";
    size_t lit = 0;
    for (uint32_t p : shot.pixels)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 1000u) << "the gun and its gliders should show";

    const char* target = std::getenv("TAMSO_SCREENSHOT");
    std::string path = target && *target ? target : TAMSO_BINARY_DIR "/screenshot.png";
    {
        // The inner block closes the stream, so the file is complete before it is read back.
        // Binary mode keeps newline bytes from being translated.
        std::ofstream out(path, std::ios::binary);
        out << png_of(shot);
    }
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(pixels_of_png(read_file(path), w, h, pixels)) << path << " is not a PNG written here";
    EXPECT_EQ(w, shot.area.w);
    EXPECT_EQ(h, shot.area.h);
    // The PNG carries no top byte and pixels_of_png leaves it zero, so it is masked off here
    // before comparing.
    std::vector<uint32_t> rgb = shot.pixels;
    for (uint32_t& p : rgb)
        p &= 0xFFFFFF;
    EXPECT_TRUE(pixels == rgb) << "the PNG does not hold the pixels it was made from";
}

} // namespace
} // namespace e2e
