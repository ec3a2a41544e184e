/*
 * Encodes texts and decodes them again, then damages an encoded copy in ten ways and expects
 * Decode to return no value. The damage cases write to fixed header offsets, so a change of the
 * header layout has to be followed here.
 */
#include "game/ScriptCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kPlain = "ID,名称\r\nid,name\r\n1,岳山之魂,2+7+100\r\n";

TEST(ScriptsCodec, RoundTripsAnyText) {
    // The explicit length 4 keeps the zero byte inside the string; without it the constructor
    // would stop there and test an empty text twice.
    for (const std::string& plain : {kPlain, std::string(), std::string("\0\xff\r\n", 4)}) {
        const std::string encoded = scriptcodec::Encode(plain);
        EXPECT_EQ(encoded.size(), scriptcodec::kHeaderSize + plain.size());
        EXPECT_EQ(scriptcodec::Decode(encoded), plain);
    }
    // The stored body does not show the text.
    EXPECT_EQ(scriptcodec::Encode(kPlain).find("岳山"), std::string::npos);
}

TEST(ScriptsCodec, DamagedDataIsNeverReturnedAsText) {
    const std::string good = scriptcodec::Encode(kPlain);
    struct Damage {
        const char* label;
        std::function<void(std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"body byte flipped", [](std::string& s) { s[scriptcodec::kHeaderSize + 3] ^= 0x01; }},
        {"checksum changed", [](std::string& s) { s[12] ^= 0x40; }},
        {"truncated", [](std::string& s) { s.pop_back(); }},
        {"byte appended", [](std::string& s) { s.push_back('x'); }},
        {"length changed", [](std::string& s) { s[8] ^= 0x01; }},
        {"wrong magic", [](std::string& s) { s[0] = 'X'; }},
        {"unknown version", [](std::string& s) { s[4] = 2; }},
        {"header only half there", [](std::string& s) { s.resize(10); }},
        {"empty file", [](std::string& s) { s.clear(); }},
        {"plain text instead", [](std::string& s) { s = kPlain; }},
    };
    for (const auto& d : damages) {
        // Damage goes into a fresh copy, so a case cannot hide behind the one before it.
        std::string bad = good;
        d.apply(bad);
        EXPECT_FALSE(scriptcodec::Decode(bad).has_value()) << d.label;
    }
}

}  // namespace
