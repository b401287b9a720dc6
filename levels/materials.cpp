/*
 * Loads the materials table once, on first use, and answers lookups by name from it. A lookup goes
 * through table(), which reads the asset, has parse_materials check the whole document and keeps
 * either every material or one line of error. The checks share one json::Fault, and its found flag
 * decides at the end whether the parse succeeded. Callers hold plain pointers into the table, so a
 * reload sets the old materials aside instead of freeing them.
 */
#include "levels/materials.h"

#include <memory>

#include "engine/base/file_utils.h"
#include "levels/json_fields.h"
#include "levels/level_limits.h"

namespace perch::levels {
namespace {

struct Table {
    bool read = false;
    // Each material keeps its place while the game runs: a level's pieces
    // point at theirs.
    std::vector<std::unique_ptr<Material>> materials;
    std::string error;
};

Table& table() {
    static Table t;
    if (!t.read) {
        // Set before the read, so a failed read is not repeated on each lookup: the table stays
        // empty and its error stands until reload_materials().
        t.read = true;
        std::string text, why;
        const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(kMaterialsFile);
        const eng::ReadStatus status =
            path.empty() ? eng::ReadStatus::Missing : eng::readFile(path, limits::kFileBytes, text, &why);
        if (status != eng::ReadStatus::Ok)
            t.error = std::string(kMaterialsFile) + ": " + (path.empty() ? "not found" : why);
        else {
            // Parsed as plain values first, then each moved to its own heap object, so the
            // addresses handed out do not depend on how the vector grows.
            std::vector<Material> parsed;
            if (parse_materials(text, kMaterialsFile, parsed, t.error))
                for (Material& m : parsed) t.materials.push_back(std::make_unique<Material>(std::move(m)));
        }
    }
    return t;
}

bool parseOne(const rapidjson::Value& v, const std::string& name, Material& m, json::Fault& fault) {
    const std::string where = "material \"" + name + "\"";
    json::Fields f(v, where, fault);
    m.name = name;
    int taken = 0;
    // The index of the word is cast to Taken, so the words must stay in the enum's order: "blast"
    // is the third, gives 2 and so Taken::Blast.
    if (const auto* t = f.required("taken")) json::choice(*t, f.at("taken"), "never\0break\0blast\0", taken, fault);
    m.taken = static_cast<Taken>(taken);
    // A material that never goes may be silent; one that breaks or blasts must name its sound.
    if (const auto* s = m.taken == Taken::Never ? f.optional("sound") : f.required("sound")) {
        // a sound of either kind the game plays
        std::string sound;
        // Whatever does not end in .wav is held to .mp3, so a name with another ending is refused
        // there.
        if (s->IsString() && std::string_view(s->GetString()).ends_with(".wav"))
            json::fileName(*s, f.at("sound"), ".wav", sound, fault);
        else
            json::fileName(*s, f.at("sound"), ".mp3", sound, fault);
        m.sound = sound;
    }
    const auto* debris = f.optional("debris");
    const auto* log = f.optional("log");
    const auto* dust = f.optional("dust");
    // Debris is compulsory for a material that breaks, while its log word, and the dust of one
    // that blasts, may be left out.
    if (m.taken == Taken::Break && !debris && !fault.found) fault(where, "breaks, but names no \"debris\"");
    if (m.taken != Taken::Break && debris) fault(f.at("debris"), "only a material that breaks has debris");
    if (m.taken != Taken::Break && log) fault(f.at("log"), "only a material that breaks logs a word");
    if (m.taken != Taken::Blast && dust) fault(f.at("dust"), "only the bomb's material raises dust");
    if (debris) json::fileName(*debris, f.at("debris"), ".png", m.debris, fault);
    if (log) json::text(*log, f.at("log"), 32, m.log, fault);
    if (dust) json::fileName(*dust, f.at("dust"), ".plist", m.dust, fault);
    // The generator's: the finishes a piece of it may be drawn in.
    if (const auto* looks = f.required("looks")) {
        if (!looks->IsArray() || looks->Empty() || looks->Size() > 16)
            fault(f.at("looks"), "expected a list of 1 to 16 names");
        // The names are checked and then dropped, as Material has no field for them.
        for (rapidjson::SizeType i = 0; !fault.found && looks->IsArray() && i < looks->Size(); ++i) {
            std::string look;
            json::text((*looks)[i], f.at("looks"), 32, look, fault);
        }
    }
    if (const auto* about = f.optional("about")) {
        std::string ignored;
        json::text(*about, f.at("about"), 4096, ignored, fault);
    }
    return f.done();
}

}  // namespace

// On any fault `out` is left empty, never half filled; `error` is written only then.
bool parse_materials(std::string_view text, const std::string& file, std::vector<Material>& out,
                     std::string& error) {
    out.clear();
    json::Fault fault;
    rapidjson::Document doc;
    if (json::parseObject(text, doc, fault)) {
        json::Fields f(doc, "", fault);
        int format = 0;
        if (const auto* v = f.required("format")) json::integer(*v, "\"format\"", 1, 1, format, fault);
        if (const auto* about = f.optional("about")) {
            std::string ignored;
            json::text(*about, "\"about\"", 4096, ignored, fault);
        }
        if (const auto* all = f.required("materials")) {
            if (!all->IsObject() || all->MemberCount() == 0 || all->MemberCount() > 32)
                fault("\"materials\"", "expected an object of 1 to 32 materials");
            else
                for (auto it = all->MemberBegin(); !fault.found && it != all->MemberEnd(); ++it) {
                    // Built with its length, so a NUL inside the key stays in the name and fails
                    // the character test below instead of cutting the name short.
                    const std::string name(it->name.GetString(), it->name.GetStringLength());
                    bool plain = !name.empty() && name.size() <= 32;
                    for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
                    if (!plain)
                        fault("\"materials\"", json::shown(it->name) + " is no material's name (1 to 32 of a-z, 0-9 and '_')");
                    // Compared with the materials accepted so far, so the second of two equal keys
                    // is the one reported.
                    for (const Material& m : out)
                        if (m.name == name) fault("material \"" + name + "\"", "given twice");
                    Material m;
                    if (!fault.found && parseOne(it->value, name, m, fault)) out.push_back(std::move(m));
                }
        }
        f.done();
    }
    if (!fault.found) return true;
    error = fault.line(file);
    out.clear();
    return false;
}

// A linear search, short because a table holds at most 32 materials. The pointer outlives
// reload_materials().
const Material* material(std::string_view name) {
    for (const auto& m : table().materials)
        if (m->name == name) return m.get();
    return nullptr;
}

const std::string& materials_error() { return table().error; }

std::vector<std::string> material_names() {
    std::vector<std::string> names;
    for (const auto& m : table().materials) names.push_back(m->name);
    return names;
}

void reload_materials() {
    // Materials handed out stay valid while their levels are played: the
    // old table is kept until the process ends.
    static std::vector<std::unique_ptr<Material>> retired;
    // If nothing was read yet, this reads the table first, only to retire it.
    Table& t = table();
    for (auto& m : t.materials) retired.push_back(std::move(m));
    // Clears `read` and the error along with the emptied pointers, so the next table() call reads
    // the file again.
    t = Table{};
}

}  // namespace perch::levels
