/*
 * Turns the command line into an Options value. The command and plug-in come first, then the
 * options are read from left to right, and the ranges are checked after the loop. Options are not
 * tied to commands: one that a command does not use is accepted and has no effect there. A
 * repeated option with a single value keeps the last one, while notes, drags, parameters and block
 * sizes add up. Problems are thrown with a message that main prints.
 */
#include "tools/testhost/cli/Options.h"

#include "tools/testhost/ScoreReader.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace orvan::testhost::cli {
namespace {

// Converts the whole text or throws, naming the option. "12x" fails because characters are left
// over, "99999999999" as an int because it is out of range, and leading spaces or a plus sign are
// not accepted either. Floating-point types also accept "nan" and "inf", so range checks have to
// deal with those.
template <class T> T number(const std::string& text, const std::string& option)
{
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        throw std::runtime_error(option + ": not a number: '" + text + "'");
    return value;
}

// Empty parts between separators are kept, but a separator at the end adds none: "32,,64" gives
// three parts, "32,64," gives two, and an empty text gives none.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

HeldNote parseNote(const std::string& text)
{
    auto parts = split(text, ':');
    // An empty text gives no parts, so this test is also what makes parts[0] valid below.
    if (parts.empty() || parts.size() > 3)
        throw std::runtime_error("--note: expected KEY[:VEL[:SECONDS]], got '" + text + "'");
    auto key = parseKey(parts[0]);
    if (!key)
        throw std::runtime_error("--note: bad key '" + parts[0] + "'");
    // Velocity 100 and no end unless the text says more: "C4:80:1.5" gives velocity 80 and a
    // length of 1.5 seconds.
    HeldNote note{*key, 100, std::nullopt};
    if (parts.size() > 1) {
        note.velocity = number<int>(parts[1], "--note");
        // Velocity 0 is excluded because MIDI treats a note-on with it as a note-off.
        if (note.velocity < 1 || note.velocity > 127)
            throw std::runtime_error("--note: velocity must be 1-127");
    }
    if (parts.size() > 2) {
        note.seconds = number<double>(parts[2], "--note");
        if (*note.seconds < 0)
            throw std::runtime_error("--note: negative length");
    }
    return note;
}

} // namespace

// The defaults named in the text are set elsewhere, in Options and in the commands, and have to be
// changed together with it.
const char* usage()
{
    return "usage: orvan-host info PLUGIN\n"
           "       orvan-host render PLUGIN [options]\n"
           "       orvan-host bench PLUGIN [--blocks 32,64,...] [--seconds S] [--rate HZ] [--keys N]\n"
           "       orvan-host edit PLUGIN [--screenshot PNG] [--idles N] [--cycles N] [--drag X,Y,DY]...\n"
           "                       [--chunk FILE [--bank]] [--note KEY[:VEL]] [--rate HZ] [--block FRAMES]\n"
           "                       [--save-chunks PREFIX]\n"
           "                       (needs an X display; each --drag prints the edits the host saw;\n"
           "                       with notes, a block is rendered before each idle call;\n"
           "                       --save-chunks writes the chunks after the drags)\n"
           "render options:\n"
           "  --midi FILE          score (.txt, our text format) or standard MIDI file (.mid)\n"
           "  --note KEY[:VEL[:S]] hold a note (repeatable); KEY is a number or a name like C4\n"
           "  --tempo BPM          host tempo, also the beat length of a score (120)\n"
           "  --rate HZ            sample rate (44100)\n"
           "  --block FRAMES       frames per processing call (512)\n"
           "  --seconds S          length (default: the score's end plus 2 s, else 4 s)\n"
           "  --chunk FILE         load a raw chunk as a preset (--bank: as a bank)\n"
           "  --fxp FILE           load the chunk of a program or bank file\n"
           "  --param INDEX=VALUE  set a parameter (0..1) before rendering (repeatable)\n"
           "  --accumulate         use the accumulating process instead of processReplacing\n"
           "  --no-time            the host gives no time info\n"
           "  --offline            report the offline process level (default realtime)\n"
           "  --host-product TEXT  the product string the host reports\n"
           "  --out WAV            write the output (16-bit; --float for 32-bit float)\n"
           "  --save-chunks PREFIX after rendering, write the preset and bank chunks to PREFIX.preset/.bank\n"
           "Exits 1 when the plug-in broke a host rule, 2 on a usage or load error.\n";
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    // argv[0] is the program itself, so a command and a plug-in make three.
    if (argc < 3)
        throw std::runtime_error("missing command or plug-in");
    o.command = argv[1];
    o.plugin = argv[2];
    // Tested before the options, so a misspelled command is reported first. The dispatch in main
    // relies on this list.
    if (o.command != "info" && o.command != "render" && o.command != "bench" && o.command != "edit")
        throw std::runtime_error("unknown command '" + o.command + "'");
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances the loop's own index, so the loop does not read the
        // value as an option. Whatever follows is taken, even with leading dashes: "--out --float"
        // names a file "--float".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--midi")
            o.midi = value();
        else if (arg == "--screenshot")
            o.screenshot = value();
        else if (arg == "--idles")
            o.idles = number<int>(value(), "--idles");
        else if (arg == "--cycles")
            o.cycles = number<int>(value(), "--cycles");
        else if (arg == "--drag")
            o.drags.push_back(value());
        else if (arg == "--note")
            o.notes.push_back(parseNote(value()));
        else if (arg == "--tempo")
            o.tempo = number<double>(value(), arg);
        else if (arg == "--rate")
            o.rate = number<double>(value(), arg);
        else if (arg == "--block")
            o.block = number<int>(value(), arg);
        else if (arg == "--seconds")
            o.seconds = number<double>(value(), arg);
        else if (arg == "--chunk")
            o.chunk = value();
        else if (arg == "--bank")
            o.bank = true;
        else if (arg == "--fxp")
            o.fxp = value();
        else if (arg == "--param") {
            // Split at the first equals sign: "3=0.5" sets parameter 3 to 0.5. An empty side is
            // refused by number. Whether the index exists can be tested only once the plug-in is
            // loaded, which loadState does.
            const std::string v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos)
                throw std::runtime_error("--param: expected INDEX=VALUE");
            o.params.emplace_back(number<int>(v.substr(0, eq), arg), number<float>(v.substr(eq + 1), arg));
        } else if (arg == "--accumulate")
            o.accumulate = true;
        else if (arg == "--no-time")
            o.noTime = true;
        else if (arg == "--offline")
            o.offline = true;
        else if (arg == "--float")
            o.floatWav = true;
        else if (arg == "--host-product")
            o.hostProduct = value();
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--save-chunks")
            o.saveChunks = value();
        else if (arg == "--keys")
            o.keys = number<int>(value(), arg);
        else if (arg == "--blocks") {
            // An empty part, as in "32,,64", fails in number.
            for (const auto& b : split(value(), ','))
                o.blocks.push_back(number<int>(b, arg));
        } else
            throw std::runtime_error("unknown option '" + arg + "'");
    }
    // Written as a negated range because comparisons with NaN are false; the plain form "rate <
    // 1000 || rate > 768000" would let NaN through. The tempo and length tests do the same.
    if (!(o.rate >= 1000 && o.rate <= 768000))
        throw std::runtime_error("--rate must be 1000..768000");
    if (o.block < 1 || o.block > 65536)
        throw std::runtime_error("--block must be 1..65536");
    if (!(o.tempo > 0 && o.tempo <= 1000))
        throw std::runtime_error("--tempo must be above 0 and at most 1000");
    // An hour at the highest rate is 2764800000 frames, more than a 32-bit int holds, so the
    // commands count frames in int64_t.
    if (o.seconds && !(*o.seconds >= 0 && *o.seconds <= 3600))
        throw std::runtime_error("--seconds must be 0..3600");
    // Each of them replaces the plug-in's state, so only one can be meant.
    if (!o.chunk.empty() && !o.fxp.empty())
        throw std::runtime_error("--chunk and --fxp exclude each other");
    // MIDI has 128 keys, and the bench needs a different one for each held note.
    if (o.keys < 0 || o.keys > 128)
        throw std::runtime_error("--keys must be 0..128");
    // A size of 0 would keep the bench warm-up from advancing and then divide by zero.
    for (int b : o.blocks)
        if (b < 1 || b > 65536)
            throw std::runtime_error("--blocks: sizes must be 1..65536");
    return o;
}

} // namespace orvan::testhost::cli
