// What a piece can be made of, by name: what a tap does to it (it breaks, it
// blasts, or it never goes), its debris picture, its sound and the word the
// log says when it breaks. The table is levels/materials.json among the
// assets: the game reads it here, the generator draws each material's looks
// from it (tools/assetgen), and the bot asks the touch rule, which asks here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perch::levels {

enum class Taken {
    Never,  // a tap never takes it: it answers with its sound (a knock)
    Break,  // a tap breaks it: its sound, five chips of its debris, its log word
    Blast,  // the level's bomb: its sound, its dust, then the level's bomb actions
};

struct Material {
    std::string name;
    Taken taken = Taken::Never;
    std::string debris;  // Break: the chips' picture
    std::string sound;   // the effect played when it is taken or knocked
    std::string log;     // Break: the word a level that logs its play logs
    std::string dust;    // Blast: the particle file of its dust
};

// A tap takes it: it breaks or it blasts.
inline bool takes(const Material& m) { return m.taken != Taken::Never; }

// The material of that name, or null when there is none or the table cannot
// be read (its fault is in materials_error()).
const Material* material(std::string_view name);

// Why the table cannot be read ("" when it can): one line naming the file,
// the material and the field.
const std::string& materials_error();

// The names of the table, in its order.
std::vector<std::string> material_names();

// Parses a materials table; false with `error` (one line naming `file`, the
// material and the field) on the first fault.
bool parse_materials(std::string_view text, const std::string& file, std::vector<Material>& out,
                     std::string& error);

// Reads the table anew on the next use (tests that change the assets).
void reload_materials();

inline constexpr const char* kMaterialsFile = "levels/materials.json";

}  // namespace perch::levels
