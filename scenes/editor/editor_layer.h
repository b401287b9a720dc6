// The level editor: the palette along the top, the tools under it, the level
// being made (its backdrop, the chick and its pieces, drawn by the game's
// own art) and, along the ground, the way back, "Try it", "Prove it" and
// "Share". By touch one finger drags a piece or the chick (a palette piece
// dragged out is a new piece), a second finger turns the piece in hand
// freely, and a long press opens the piece's own tools beside it; with a
// mouse and keyboard, the mouse drags and the keys do the rest (arrows
// nudge, Q and E turn by a step, with Shift by a degree, + and - resize, F
// fixes, Delete takes away, Ctrl+Z and Ctrl+Y undo and redo, B the backdrop,
// T tries it, P proves it, S shares it).
//
// What is made lives on while the game runs (a try comes back to the editor
// where it was); a level is proven only by a winning script found for it as
// it stands now, and only a proven level is shared.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design.h"
#include "app/proof.h"
#include "engine/engine.h"
#include "scenes/editor/editor_model.h"

namespace perch::editor {

// What the editor keeps between its scenes.
struct Session {
    std::unique_ptr<EditorModel> model;
    std::string file;  // the file it was opened from and is shared to ("" = none)
    // The proof of the level's text as it was proven ("" = none).
    std::string provenText;
    ProofResult proof{ProofVerdict::Stopped};
};
Session& session();
// Opens `path` in the editor (a shared .perch.json file, or a made level's
// file); false with `error` when it cannot be read. A path that is not there
// yet is a new level to be saved there.
bool openInEditor(const std::string& path, std::string& error);
// Forgets what was made (tests).
void resetSession();

class EditorLayer : public eng::Layer {
public:
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<EditorLayer> create();

    bool init() override;
    void update(float dt) override;

    // What tests and the page read.
    EditorModel& model() { return *session().model; }
    eng::Sprite* pieceSprite(int piece) const;
    eng::Sprite* chickSprite() const { return chick_; }
    // Where a button, a palette kind or a piece menu's tool is, in design units.
    static eng::Vec2 buttonAt(const std::string& image);
    static eng::Vec2 paletteAt(int kind);
    eng::Vec2 menuToolAt(const std::string& image) const;
    bool menuOpen() const { return menuPiece_ != kNone; }
    const std::string& lineShown() const { return lineImage_; }
    bool proving() const { return prover_ != nullptr; }
    float proofBar() const;

    // The steps the buttons and keys take.
    void tryIt();
    void proveIt();
    // Asks the search to stop; its result comes as the search's would.
    void stopProof();
    void shareIt();

private:
    struct Grab {
        int piece = kNone;
        eng::Vec2 offset;  // from the finger to the piece's centre
        bool changed = false;
    };

    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void onTouchHeld(eng::Touch* touch);
    void onKey(int code, int modifiers);
    // A tool on the piece in hand: "ed_turn.png", "ed_delete.png", ...
    void tool(const std::string& image, int piece);
    // Stops the search and forgets it (a change, leaving the editor).
    void dropProof();
    bool buttonHit(const std::string& image, eng::Vec2 design) const;
    eng::Vec2 design(eng::Touch* touch) const;

    // Draws the level anew from the model (after every change).
    void redraw();
    void openMenu(int piece);
    void closeMenu();
    void showLine(const std::string& image);
    void showScore(int score);
    void edited();

    DesignScale scale_;
    eng::Sprite* backdrop_ = nullptr;
    eng::Sprite* chick_ = nullptr;
    eng::Sprite* select_ = nullptr;
    eng::Node* pile_ = nullptr;   // the pieces, in table order
    eng::Node* menu_ = nullptr;   // a piece's own tools
    int menuPiece_ = kNone;
    std::vector<eng::Sprite*> pieces_;
    std::map<std::string, eng::Sprite*> buttons_;
    eng::Sprite* line_ = nullptr;
    std::string lineImage_;
    float lineFor_ = 0.f;
    std::vector<eng::Sprite*> digits_;
    eng::ProgressTimer* bar_ = nullptr;
    eng::Sprite* barFrame_ = nullptr;
    std::map<int, Grab> grabs_;  // by touch id
    // The free turn of two fingers: the angle between them when the second
    // came down, and the piece's turn then.
    std::optional<std::pair<float, float>> twist_;
    std::unique_ptr<Prover> prover_;
    std::string provingText_;
};

}  // namespace perch::editor
