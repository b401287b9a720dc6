// A proven made level, shared: the level and its winning script together,
// as a link (the page's address with "#play=" and the two packed into its
// fragment, so no server is needed) or as a file, NAME.perch.json, on the
// desktop. What is received is checked before it is played: it must read as
// a made level (levels/made_level.h) and its proof must still win it
// (replayProof). Anything else is refused with one plain line naming what is
// wrong, and nothing is touched.
//
// The shared text, in a file as it is and in a link packed (zlib) and in
// URL-safe base64:
//   {"format": 1, "level": {...the level file...}, "proof": "0.5 384 300\n..."}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "levels/level_def.h"
#include "levels/made_level.h"

namespace perch {

namespace share_limits {
// A link's fragment after "play=": a 20-piece level takes about 1.5 kB.
inline constexpr size_t kMostLinkChars = 8192;
// The shared text, in a file or unpacked from a link.
inline constexpr size_t kMostTextBytes = 256 * 1024;
// Taps in a proof.
inline constexpr size_t kMostProofBytes = 16 * 1024;
}  // namespace share_limits

inline constexpr const char* kLinkKey = "play=";
inline constexpr const char* kFileEnding = ".perch.json";

struct SharedLevel {
    std::string levelText;  // the level file's text, as made_level_text writes it
    std::string proof;      // its winning tap script
    levels::MadeLevel made;
    levels::LevelDef def;
    std::string id;  // levels::made_level_id of its text
};

// The shared text of a level and its proof; `pretty` for a file a person reads.
std::string sharedText(const std::string& levelText, const std::string& proof, bool pretty);
// The link's fragment: "play=" and the packed shared text.
std::string levelLinkFragment(const std::string& levelText, const std::string& proof);

// Reads a shared text (a file's) or a link's fragment, and checks its level
// against the palette and its proof by replaying it. False with `error` one
// line naming `source` and what is wrong. Without `checkProof` the proof is
// only read (a level opened in the editor, or one whose proof is checked
// later, once the game can play it).
bool readSharedText(std::string_view text, const std::string& source, SharedLevel& out, std::string& error,
                    bool checkProof = true);
// Replays the proof of what was read: false, with `error`, when it no longer wins.
bool checkSharedProof(const SharedLevel& level, const std::string& source, std::string& error);
bool readLevelLink(std::string_view fragment, SharedLevel& out, std::string& error, bool checkProof = true);
// A link's shared text, unpacked and nothing more (a page reads the level
// itself only once the palette's files have come).
bool unpackLevelLink(std::string_view fragment, std::string& text, std::string& error);
bool readSharedFile(const std::string& path, SharedLevel& out, std::string& error, bool checkProof = true);

// Writes the shared file at `path` (replaced whole); false with `error`.
bool writeSharedFile(const std::string& path, const std::string& levelText, const std::string& proof,
                     std::string& error);

}  // namespace perch
