// updatepack: makes the update signing key pair, builds update.zip and writes the signed
// ver.txt that the client checks before it applies an update.
//
//   updatepack keygen <keys-dir>
//   updatepack build --key <secret-key-file> --version <n> [--min-client <n>] --out <dir>
//                    --root <asset-root> <file relative to root>...
//   updatepack sign  --key <secret-key-file> --version <n> [--min-client <n>] --zip <update.zip>
//                    --out <dir>
//   updatepack sign-file --key <secret-key-file> <file>...
//                    writes <file>.sig beside each file (the server list's signature)
#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/FileSignature.h"
#include "tools/updatepack/KeyFiles.h"
#include "tools/updatepack/Package.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: updatepack keygen <keys-dir>\n"
                 "       updatepack build --key FILE --version N [--min-client N] --out DIR "
                 "--root DIR FILE...\n"
                 "       updatepack sign --key FILE --version N [--min-client N] --zip FILE "
                 "--out DIR\n"
                 "       updatepack sign-file --key FILE FILE...\n");
    return 2;
}

// Accepts a whole decimal number from 0 up to the largest int. "12x" fails because end stops
// before the x, "-1" parses but is refused as negative, and empty text or "+5" is an error to
// from_chars.
std::optional<int> ToInt(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Options are keyed by name without the leading dashes. The files keep their command-line order,
// which is also the order they are packed or signed in.
struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
};

// Knows no option names: each word starting with "--" takes the next word as its value, and a name
// that no command looks up has no effect. Options and files may be mixed, and a repeated option
// keeps its last value. Nothing is returned when the last option lacks a value.
std::optional<Args> ParseArgs(int argc, char** argv, int first) {
    Args args;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        if (arg.rfind("--", 0) == 0) {
            if (i + 1 >= argc) return std::nullopt;
            args.options[arg.substr(2)] = argv[++i];
        } else {
            args.files.push_back(arg);
        }
    }
    return args;
}

// Returns 1 so that a caller can report and leave in one statement; Usage returns 2 for a wrong
// command line.
int Fail(const std::string& message) {
    std::fprintf(stderr, "updatepack: %s\n", message.c_str());
    return 1;
}

// Serves both build and sign, which differ only in where the archive comes from: build makes
// update.zip in the output directory, sign takes an existing one. Both then write ver.txt for it.
int Package(const std::string& command, const Args& args) {
    // Checked up front because the at() calls below throw when an option is absent.
    for (const char* required : {"key", "version", "out"}) {
        if (!args.options.count(required)) return Usage();
    }
    auto version = ToInt(args.options.at("version"));
    if (!version) return Fail("--version must be a number");
    std::optional<int> minClient;
    if (auto it = args.options.find("min-client"); it != args.options.end()) {
        minClient = ToInt(it->second);
        // Leaving the option out is fine and keeps minClient empty, but a value that does not
        // parse must stop the run, or it would pass for an absent one.
        if (!minClient) return Fail("--min-client must be a number");
    }
    auto key = updatepack::LoadSecretKey(args.options.at("key"));
    if (!key) return Fail("cannot read the secret key " + args.options.at("key"));
    const std::filesystem::path out = args.options.at("out");
    std::error_code ec;
    // The error is not looked at here: if the directory cannot be made, writing the files into it
    // fails and is reported.
    std::filesystem::create_directories(out, ec);
    std::filesystem::path zip = out / "update.zip";
    if (command == "build") {
        if (!args.options.count("root") || args.files.empty()) return Usage();
        if (auto error = updatepack::BuildZip(zip, args.options.at("root"), args.files);
            !error.empty()) {
            return Fail(error);
        }
    } else {
        if (!args.options.count("zip")) return Usage();
        // The given archive stays where it is; only ver.txt goes into the output directory.
        zip = args.options.at("zip");
    }
    auto error = updatepack::WriteVersionFileFor(zip, out / "ver.txt", *version, minClient, *key);
    // Wiped before the error is tested, so a failed write does not skip it.
    sodium_memzero(key->data(), key->size());
    if (!error.empty()) return Fail(error);
    std::printf("wrote %s\n", (out / "ver.txt").string().c_str());
    return 0;
}

// Writes "<file>.sig" beside each file.
int SignFiles(const Args& args) {
    if (!args.options.count("key") || args.files.empty()) return Usage();
    auto key = updatepack::LoadSecretKey(args.options.at("key"));
    if (!key) return Fail("cannot read the secret key " + args.options.at("key"));
    int status = 0;
    for (const std::string& name : args.files) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            status = Fail("cannot read " + name);
            // Leaves the loop instead of returning, so that the key is still wiped below. Files
            // signed before the failure keep their new signatures, and later ones are not touched.
            break;
        }
        const std::string content(std::istreambuf_iterator<char>(in), {});
        const std::string signatureFile = name + filesig::kSuffix;
        std::ofstream out(signatureFile, std::ios::binary | std::ios::trunc);
        out << filesig::Sign(content, *key);
        // Flushing forces the buffered signature out, so a write failure shows before success is
        // printed.
        if (!out.flush()) {
            status = Fail("cannot write " + signatureFile);
            break;
        }
        std::printf("wrote %s\n", signatureFile.c_str());
    }
    sodium_memzero(key->data(), key->size());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // libsodium must be initialised before its other functions are used. EnsureKeyPair calls
    // sodium_init again, which is harmless: a repeated call returns 1, and only a negative result
    // means failure.
    if (argc < 2 || sodium_init() < 0) return Usage();
    const std::string command = argv[1];
    if (command == "keygen") {
        if (argc != 3) return Usage();
        // A secret key that loads is kept, so running keygen again prints the same public key, and
        // a missing or differing public key file is rewritten from it.
        auto pub = updatepack::EnsureKeyPair(argv[2]);
        if (!pub) return Fail(std::string("cannot make the key pair in ") + argv[2]);
        std::printf("%s\n", updatepack::ToHex(*pub).c_str());
        return 0;
    }
    // Unknown commands must be stopped here, since Package treats whatever is not "build" as sign.
    if (command != "build" && command != "sign" && command != "sign-file") return Usage();
    auto args = ParseArgs(argc, argv, 2);
    if (!args) return Usage();
    if (command == "sign-file") return SignFiles(*args);
    return Package(command, *args);
}
