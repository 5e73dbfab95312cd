// Seeded generator of C++-like source text for the benchmarks, and the scheme that highlights it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace pendrel::bench {

// About Bytes of C++ with line and block comments spanning lines, strings and characters
// with escapes, integer, float and hex numbers, keywords, preprocessor lines and indentation.
inline std::string GenerateCppSource(size_t Bytes, uint32_t Seed = 20240613)
{
    // A fixed Seed makes repeated benchmark runs see the same text.
    std::mt19937 rng(Seed);
    // list is taken by reference to an array, so sizeof(list) / sizeof(list[0]) is its element
    // count.
    auto pick = [&](auto const& list) { return list[rng() % (sizeof(list) / sizeof(list[0]))]; };
    const char* types[] = {"int", "double", "float", "char", "bool", "unsigned long", "std::string", "auto", "size_t"};
    const char* names[] = {"count", "value", "index", "buffer", "total", "result", "left", "right", "node", "item", "offset"};
    const char* keywords[] = {"if", "while", "for", "return", "switch", "case", "break", "continue", "do", "else"};
    const char* ops[] = {" + ", " - ", " * ", " / ", " == ", " != ", " < ", " >= ", " && ", " || ", " << "};
    const char* words[] = {"the", "value", "is", "kept", "here", "because", "of", "order", "and", "speed"};
    // One of four forms with equal odds: a decimal below 100000, a fraction such as "12.7" (no
    // zero padding), upper-case hex, or a float such as "37.5e3f".
    auto number = [&]() -> std::string {
        switch (rng() % 4) {
        case 0:
            return std::to_string(rng() % 100000);
        case 1:
            return std::to_string(rng() % 1000) + "." + std::to_string(rng() % 1000);
        case 2: {
            char buf[16];
            // The value stays below 0xFFFFF, so "0x" plus at most five hex digits fits the 16-byte
            // buffer.
            std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(rng() % 0xFFFFF));
            return buf;
        }
        default:
            return std::to_string(rng() % 100) + ".5e" + std::to_string(rng() % 20) + "f";
        }
    };
    auto sentence = [&]() {
        std::string s;
        // Three to ten words.
        int n = 3 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i)
            s += std::string(i ? " " : "") + pick(words);
        return s;
    };
    std::string out;
    // The last line may run past Bytes, so the reserve has some room to spare.
    out.reserve(Bytes + 256);
    int depth = 0;
    // The check comes before each line, so the text ends after the first complete line that
    // reaches Bytes, and blocks still open at that point stay open.
    while (out.size() < Bytes) {
        std::string indent(static_cast<size_t>(depth) * 4, ' ');
        // Cases 0 to 7 each take 1 in 16; keyword lines take 2 in 16; the remaining 6 in 16 are
        // assignment lines.
        switch (rng() % 16) {
        case 0:
            out += "#include <" + std::string(pick(names)) + ".h>\n";
            break;
        case 1:
            out += "#define " + std::string(pick(names)) + "_MAX " + number() + "\n";
            break;
        case 2:
            out += indent + "// " + sentence() + "\n";
            break;
        case 3:
            // A block comment whose second line is aligned under the text of the first.
            out += indent + "/* " + sentence() + "\n" + indent + "   " + sentence() + " */\n";
            break;
        case 4:
            // Nesting stops at depth 4, so indentation never exceeds 16 spaces.
            if (depth < 4) {
                out += indent + std::string(pick(types)) + " " + pick(names) + "(" + pick(types) + " " + pick(names) + ")\n";
                out += indent + "{\n";
                ++depth;
            }
            break;
        case 5:
            if (depth > 0) {
                // Depth drops before the indent is built, so the closing brace lines up with its
                // function header.
                --depth;
                out += std::string(static_cast<size_t>(depth) * 4, ' ') + "}\n";
            }
            break;
        case 6:
            // The emitted literal holds escaped quotes and a "\n" escape, ending like: here
            // \"q\"\n";
            out += indent + "const char* " + pick(names) + " = \"" + sentence() + " \\\"q\\\"\\n\";\n";
            break;
        case 7:
            // The character literal is either the escape '\t' or a plain 'x'.
            out += indent + "char " + pick(names) + " = '" + (rng() % 2 ? "\\t" : "x") + "';\n";
            break;
        case 8:
        case 9:
            out += indent + std::string(pick(keywords)) + " (" + pick(names) + pick(ops) + number() + ")\n";
            break;
        default:
            out += indent + pick(types) + std::string(" ") + pick(names) + " = " + pick(names) + pick(ops) + number() +
                   pick(ops) + pick(names) + "; // " + pick(words) + "\n";
            break;
        }
    }
    return out;
}

// The shipped C/C++ scheme, from the source tree or from beside the built program; empty when missing.
inline std::string CppSchemeText()
{
    // The first candidate goes two directories up from this header into resources; the second goes
    // from the running executable's directory up one level into bin. read_symlink without an error
    // code throws if /proc/self/exe cannot be read.
    const std::vector<std::filesystem::path> candidates = {
        std::filesystem::path(__FILE__).parent_path().parent_path() / "resources" / "Syntax Schemes" / "CPP.xs",
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "Syntax Schemes" / "CPP.xs"};
    for (const auto& c : candidates) {
        // Binary mode hands the scheme's bytes over without newline translation.
        std::ifstream f(c, std::ios::binary);
        if (f) {
            std::ostringstream s;
            s << f.rdbuf();
            // The first file that opens wins.
            return s.str();
        }
    }
    return "";
}

} // namespace pendrel::bench
