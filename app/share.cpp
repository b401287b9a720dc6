/*
 * Packs a made level and its winning tap script into one JSON text, which goes out as a file or as
 * a link's fragment, and turns such a text back into a SharedLevel. Links are unpacked and files
 * read under a size limit, then both go through readSharedText, which checks size, fields, level
 * and proof script in that order, and replays the proof last if asked. A failure returns false
 * with one line in error, and the caller's SharedLevel is assigned only after the last check has
 * passed.
 */
#include "app/share.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/proof.h"
#include "app/replay.h"
#include "engine/base/compress.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "levels/json_fields.h"
#include "levels/palette.h"

namespace perch {
namespace {

// Written into each shared text and also the one value accepted on reading, so raising it makes
// readSharedText refuse texts that carry the old number.
constexpr int kFormat = 1;

// A template because rapidjson's writers have no virtual methods: through a base reference,
// PrettyWriter would lose its layout.
template <typename W>
void writeShared(W& w, const rapidjson::Document& level, const std::string& proof) {
    w.StartObject();
    w.Key("format");
    w.Int(kFormat);
    w.Key("level");
    // Replays the parsed level into the writer, so it is nested as an object and not as an escaped
    // string.
    level.Accept(w);
    w.Key("proof");
    w.String(proof.c_str(), static_cast<rapidjson::SizeType>(proof.size()));
    w.EndObject();
}

}  // namespace

std::string sharedText(const std::string& levelText, const std::string& proof, bool pretty) {
    rapidjson::Document level;
    // Parsing drops the layout levelText came with, so the writer chosen below alone decides the
    // spacing. levelText has to be well-formed JSON.
    level.Parse(levelText.data(), levelText.size());
    rapidjson::StringBuffer buf;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        // Keeps an array such as [1, 2] on one line instead of one line for each number.
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        writeShared(w, level, proof);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        writeShared(w, level, proof);
    }
    return std::string(buf.GetString(), buf.GetSize()) + (pretty ? "\n" : "");
}

std::string levelLinkFragment(const std::string& levelText, const std::string& proof) {
    // Compact JSON, then deflate, then base64; unpackLevelLink undoes these in reverse order, so
    // the two must change together.
    return kLinkKey + eng::base64UrlEncode(eng::deflateBytes(sharedText(levelText, proof, false)));
}

bool checkSharedProof(const SharedLevel& level, const std::string& source, std::string& error) {
    std::string why;
    const ReplayResult r = replayProof(level.levelText, level.proof, &why);
    if (r.outcome == Outcome::Won) return true;
    error = source + ": its proof no longer wins the level (it ends \"" + describe(r) + "\")" +
            (why.empty() ? "" : ": " + why);
    return false;
}

bool readSharedText(std::string_view text, const std::string& source, SharedLevel& out, std::string& error,
                    bool checkProof) {
    using namespace levels;
    json::Fault fault;
    rapidjson::Document doc;
    // Checked before parsing, so an oversized text costs no parse; exactly 262144 bytes still
    // passes.
    if (text.size() > share_limits::kMostTextBytes) {
        error = source + ": it has " + std::to_string(text.size()) + " bytes; a shared level may take " +
                std::to_string(share_limits::kMostTextBytes) + " at most";
        return false;
    }
    std::string levelText, proof;
    if (json::parseObject(text, doc, fault)) {
        json::Fields f(doc, "", fault);
        if (const rapidjson::Value* v = f.required("format")) {
            // A higher whole number gets a message of its own: 2 is reported as made by a newer
            // Perch, while 0 or a string meets only the range check below.
            if (v->IsInt() && v->GetInt() > kFormat)
                fault("\"format\"", "made by a newer Perch (format " + std::to_string(v->GetInt()) +
                                        "; this one reads " + std::to_string(kFormat) + ")");
            int format = 0;
            json::integer(*v, "\"format\"", kFormat, kFormat, format, fault);
        }
        // The key is looked up even after an earlier fault, but the level is copied only while
        // none has been found. It goes back to text because read_made_level takes text.
        if (const rapidjson::Value* level = f.required("level"); level && !fault.found) {
            if (!level->IsObject()) {
                fault("\"level\"", "expected the level, an object");
            } else {
                rapidjson::StringBuffer buf;
                rapidjson::Writer<rapidjson::StringBuffer> w(buf);
                level->Accept(w);
                levelText.assign(buf.GetString(), buf.GetSize());
            }
        }
        if (const rapidjson::Value* p = f.required("proof"); p && !fault.found)
            json::text(*p, f.at("proof"), share_limits::kMostProofBytes, proof, fault);
        f.done();
    }
    // The steps above only record into fault. Stopping here keeps a levelText or proof that was
    // never filled from being read below.
    if (fault.found) {
        error = fault.line(source);
        return false;
    }
    const Palette* pal = palette();
    if (!pal) {
        error = source + ": the editor's palette cannot be read";
        return false;
    }
    // Filled in place of out, so a refusal further down leaves the caller's level as it was.
    SharedLevel got;
    if (!read_made_level(levelText, source + " level", *pal, &got.made, &got.def, error)) return false;
    // The level as this game writes it (its places and turns to a tenth): a
    // level another writer laid out differently is the same level, with the
    // same id, and what is played, proven and kept is that text's level.
    got.levelText = made_level_text(got.made, *pal);
    // The second read replaces made and def with what the rewritten text says, so they agree with
    // levelText and with the id taken from it.
    if (!read_made_level(got.levelText, source + " level", *pal, &got.made, &got.def, error)) return false;
    // The taps are parsed only to refuse a malformed script, also when checkProof is false; the
    // proof is kept as text.
    std::vector<ScriptTap> taps;
    if (!parseTapScript(proof, source + " proof", taps, error)) return false;
    got.proof = std::move(proof);
    got.id = made_level_id(got.levelText);
    // Has to follow the lines that set got.levelText and got.proof, since the replay reads both.
    if (checkProof && !checkSharedProof(got, source, error)) return false;
    out = std::move(got);
    return true;
}

bool readLevelLink(std::string_view fragment, SharedLevel& out, std::string& error, bool checkProof) {
    std::string text;
    // When unpacking fails the second call is skipped, so error keeps the link's own message.
    return unpackLevelLink(fragment, text, error) && readSharedText(text, "link", out, error, checkProof);
}

bool unpackLevelLink(std::string_view fragment, std::string& text, std::string& error) {
    if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
    const std::string_view key = kLinkKey;
    // A fragment shorter than the key gives a shorter substr, not an exception, and so fails the
    // comparison.
    if (fragment.substr(0, key.size()) != key) {
        error = "link: not a level's link (no \"play=\")";
        return false;
    }
    fragment.remove_prefix(key.size());
    // The key is already removed, so the limit counts packed characters only: 8192 pass, 8193 do
    // not.
    if (fragment.size() > share_limits::kMostLinkChars) {
        error = "link: it has " + std::to_string(fragment.size()) + " characters; a level's link may have " +
                std::to_string(share_limits::kMostLinkChars) + " at most";
        return false;
    }
    std::string packed;
    if (!eng::base64UrlDecode(fragment, packed)) {
        error = "link: it holds characters a level's link has not, or is cut in the middle of one";
        return false;
    }
    // The limit goes to inflateBytes because a short link can unpack to a very long text.
    switch (eng::inflateBytes(packed, share_limits::kMostTextBytes, text)) {
        case eng::InflateStatus::Ok: break;
        case eng::InflateStatus::Truncated: error = "link: it is cut short (copy the whole link)"; return false;
        case eng::InflateStatus::Corrupt: error = "link: it was changed (its check does not match)"; return false;
        case eng::InflateStatus::TooLarge:
            error = "link: it unpacks to over " + std::to_string(share_limits::kMostTextBytes) +
                    " bytes, which no shared level takes";
            return false;
    }
    return true;
}

bool readSharedFile(const std::string& path, SharedLevel& out, std::string& error, bool checkProof) {
    std::string text, why;
    if (eng::readFile(path, share_limits::kMostTextBytes, text, &why) != eng::ReadStatus::Ok) {
        error = eng::shownText(path) + ": " + why;
        return false;
    }
    return readSharedText(text, eng::shownText(path), out, error, checkProof);
}

bool writeSharedFile(const std::string& path, const std::string& levelText, const std::string& proof,
                     std::string& error) {
    // A new file of its own beside it (never one that is there, nor through
    // a link), written whole and synced, then renamed over it: a file half
    // written is never read.
    std::string tmp = path + ".tmp-XXXXXX";
    // mkstemp writes the chosen name over the X's in tmp, which the rename and unlink below then
    // use.
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = eng::shownText(path) + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    const std::string text = sharedText(levelText, proof, true);
    size_t done = 0;
    // One write may take only part of the text: if 4096 of 5000 bytes went out, the next starts at
    // byte 4096. An interrupted call is repeated; another failure leaves done short, which written
    // then shows.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file for its owner alone, so the mode is widened to let others read it.
    // The sync comes before the rename, so the new name never precedes the data.
    const bool written = done == text.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Kept before close, which may set errno itself.
    const int why = errno;
    ::close(fd);
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = eng::shownText(path) + ": cannot be written (" + std::strerror(written ? errno : why) + ")";
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace perch
