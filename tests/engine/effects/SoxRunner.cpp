/*
 * Runs the sox command-line tool on a float signal and hands back what it produced. runSox writes
 * the input as a WAV file in a new temporary folder, starts sox through the shell, checks its exit
 * status and messages, then parses the output file. Failures are reported through the error text
 * with an empty result, and the folder is removed after a failed run as well as a good one. The
 * helpers build and read the little-endian WAV fields byte by byte.
 */
#include "SoxRunner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace orvan::test {

namespace {

// Lowest byte first, as WAV requires: 0x01020304 is stored as 04 03 02 01, whatever the host's
// byte order.
void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// Starts at the highest byte and shifts down to the lowest, undoing put32. The caller must make
// sure that four bytes exist from at on.
uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

bool writeFloatWav(const std::string& path, const std::vector<float>& x, int rate)
{
    std::string data(x.size() * 4, '\0');
    std::memcpy(data.data(), x.data(), data.size());
    std::string s = "RIFF";
    // The RIFF size counts what follows its own field: "WAVE", the format chunk with its header,
    // the data header and the samples. 100 samples give 36 + 400 = 436.
    put32(s, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 3); // IEEE float
    put16(s, 1);
    put32(s, static_cast<uint32_t>(rate));
    // Bytes per second: one channel of 4 bytes a frame, so 44100 Hz gives 176400.
    put32(s, static_cast<uint32_t>(rate * 4));
    put16(s, 4);
    put16(s, 32);
    s += "data";
    put32(s, static_cast<uint32_t>(data.size()));
    s += data;
    std::ofstream out(path, std::ios::binary);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    return static_cast<bool>(out);
}

// Reads the data chunk of a mono float WAV (plain or extensible header).
bool readFloatWav(const std::string& path, std::vector<float>& x, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string and is rejected here too.
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    // Stays false until a suitable format chunk is found, so a data chunk that comes before it is
    // refused.
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const uint32_t size = get32(s, at + 4);
        // Checked before the contents are used, so a size field larger than the file cannot lead
        // the copy below past the end.
        if (at + 8 + size > s.size()) {
            error = "truncated chunk " + id;
            return false;
        }
        if (id == "fmt ") {
            const uint16_t tag = static_cast<uint8_t>(s[at + 8]) | static_cast<uint8_t>(s[at + 9]) << 8;
            const uint16_t channels = static_cast<uint8_t>(s[at + 10]);
            const uint16_t bits = static_cast<uint8_t>(s[at + 22]);
            isFloat = (tag == 3 || tag == 0xFFFE) && channels == 1 && bits == 32;
        } else if (id == "data") {
            if (!isFloat) {
                error = "not mono 32-bit float";
                return false;
            }
            x.resize(size / 4);
            std::memcpy(x.data(), s.data() + at + 8, x.size() * 4);
            return true;
        }
        // RIFF chunks are padded to an even length: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

} // namespace

std::vector<float> runSox(const std::vector<float>& input, int rate, const std::string& effects,
    std::string& error)
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dirTemplate[] = "/tmp/orvan-sox-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        error = "no temporary folder";
        return {};
    }
    const std::string dir = dirTemplate;
    const std::string in = dir + "/in.wav", out = dir + "/out.wav", log = dir + "/log.txt";
    std::vector<float> result;
    // -D turns off dither, which would add noise to the samples, and -V2 lets warnings through to
    // the log. The effects stay unquoted so that the shell splits them into separate arguments.
    if (writeFloatWav(in, input, rate)) {
        // Paths are ours and the effect texts come from the test's own table.
        const std::string command = "sox -D -V2 '" + in + "' -e floating-point -b 32 '" + out + "' "
            + effects + " 2>'" + log + "'";
        const int status = std::system(command.c_str());
        std::ifstream logFile(log);
        const std::string messages((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        // Clipping is only a warning to sox and does not make it fail, so the log is searched even
        // when the status is 0. On success error keeps the text it had before.
        if (status != 0)
            error = "sox failed: " + messages;
        else if (messages.find("clipped") != std::string::npos)
            error = "sox clipped: " + messages;
        else if (!readFloatWav(out, result, error))
            result.clear();
    } else {
        error = "cannot write " + in;
    }
    // With an error code remove_all reports a failed cleanup without throwing, so the result still
    // gets back to the caller.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

} // namespace orvan::test
