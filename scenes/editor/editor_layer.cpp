/*
 * Turns touches and keys into edits of a level model that outlives the scene, and redraws the
 * sprites from it after each edit. A touch is tried in turn as a second, turning finger, on the
 * open menu, the buttons, the palette and last the pieces; what it holds is kept by touch id until
 * the finger lifts. Edits end in edited(), which drops a running search once the text it was given
 * is out of date. update() polls the search, and a win is stored with the exact text it was found
 * for, which shareIt() compares with the level of the moment.
 */
#include "scenes/editor/editor_layer.h"

#include <cmath>
#include <filesystem>

#include "app/design.h"
#include "app/share.h"
#include "engine/app/application.h"
#include "engine/platform/platform.h"
#include "levels/level_file.h"
#include "scenes/buttons.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/play/play_layer.h"
#include "scenes/select/level_screen.h"

namespace perch::editor {
namespace {

constexpr float kPi = 3.14159265358979f;

// The layout, in design units: the palette along the top, the tools under
// it, the steps along the ground, the proof's line and bar over the pile.
constexpr float kPaletteY = 968.f;
constexpr float kPaletteX0 = 42.f, kPaletteDX = 76.f;
constexpr float kPaletteIcon = 64.f;  // an icon's largest side
constexpr float kToolsY = 878.f;
constexpr float kToolX0 = 58.f, kToolDX = 93.f;
const char* const kTools[] = {"ed_undo.png",   "ed_redo.png",    "ed_backdrop.png", "ed_turn.png",
                              "ed_smaller.png", "ed_bigger.png", "ed_fixed.png",    "ed_delete.png"};
constexpr float kStepsY = 52.f;
const char* const kSteps[] = {"ed_levels.png", "ed_try.png", "ed_prove.png", "ed_share.png"};
constexpr float kStepX[] = {96.f, 288.f, 480.f, 672.f};
constexpr eng::Vec2 kLineAt{384.f, 790.f};
constexpr eng::Vec2 kBarAt{384.f, 724.f};
// A piece's own tools, a row above it.
const char* const kMenuTools[] = {"ed_turn.png", "ed_smaller.png", "ed_bigger.png", "ed_fixed.png", "ed_delete.png"};
constexpr float kMenuDX = 92.f, kMenuGap = 60.f;
// How long a line about the share stays.
constexpr float kLineSeconds = 4.f;
// Drawing order: the level, then the frame round the piece in hand, the
// tools over all.
constexpr int kPileZ = 1, kSelectZ = 2, kUiZ = 3, kMenuZ = 4;

std::unique_ptr<eng::Scene> tryScene();

}  // namespace

Session& session() {
    static Session s;
    // (In a page the palette comes with the levels' files: an editor made
    // before they came starts again once they have.)
    if (!s.model || s.model->palette().items.empty()) {
        // Static because the model keeps a pointer to its palette, not a copy: it has to live as
        // long as a model made on it.
        static const levels::Palette empty;
        const levels::Palette* p = levels::palette();
        // Without a model one is made in either case, so callers may dereference s.model. A model
        // on the empty palette is replaced only when levels::palette() gives one, and references
        // to the old model end there.
        if (!s.model || p) s.model = std::make_unique<EditorModel>(p ? *p : empty);
    }
    return s;
}

void resetSession() {
    // Leaves the model null; the next session() call makes a new one. An EditorModel reference
    // taken earlier is dead after this.
    session() = Session{};
}

bool openInEditor(const std::string& path, std::string& error) {
    const levels::Palette* p = levels::palette();
    if (!p) {
        error = "the editor's palette cannot be read";
        return false;
    }
    // The session is replaced only past the last failing return, so a file that cannot be read
    // leaves the level in hand as it was.
    Session& s = session();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        s = Session{};
        s.model = std::make_unique<EditorModel>(*p);
        s.file = path;
        return true;
    }
    std::string text, why;
    if (eng::readFile(path, share_limits::kMostTextBytes, text, &why) != eng::ReadStatus::Ok) {
        error = eng::shownText(path) + ": " + why;
        return false;
    }
    levels::MadeLevel made;
    SharedLevel shared;
    // A shared file brings its proof (checked when it is played); a level's
    // file alone is a level to prove.
    std::string asShared;
    if (readSharedText(text, eng::shownText(path), shared, asShared, false)) {
        made = shared.made;
    } else if (!levels::read_made_level(text, eng::shownText(path), *p, &made, nullptr, error)) {
        // Text that names a proof was meant as a shared file, so the shared reader's reason is
        // reported; otherwise the error from read_made_level() stands.
        if (text.find("\"proof\"") != std::string::npos) error = asShared;
        return false;
    }
    s = Session{};
    s.model = std::make_unique<EditorModel>(*p, made);
    s.file = path;
    // Its proof holds while it wins the level as it reads here (replayed in
    // a world of its own), with the score it wins.
    if (!shared.proof.empty()) {
        // The replay runs on the model's own text, not the file's, because later checks compare
        // provenText with model().text(). A script that does not win is no error: the level opens,
        // only unproven.
        const ReplayResult r = replayProof(s.model->text(), shared.proof);
        if (r.outcome == Outcome::Won) {
            s.provenText = s.model->text();
            s.proof = ProofResult{ProofVerdict::Proven, shared.proof, r.score, r.stars, ""};
        }
    }
    return true;
}

std::unique_ptr<eng::Scene> EditorLayer::createScene() {
    // The palette's pictures are the levels' files' (a page fetches them
    // after the title): a short loading view until they have come.
    return sceneWhenLevelArtReady([] {
        auto scene = eng::Scene::create();
        // When the layer's init() fails the scene is still returned, just without a layer in it.
        if (auto layer = create()) scene->addChild(std::move(layer));
        return scene;
    });
}

std::unique_ptr<EditorLayer> EditorLayer::create() {
    auto layer = std::make_unique<EditorLayer>();
    if (!layer->init()) return nullptr;
    return layer;
}

// A tool's place follows from its index: "ed_turn.png" is the fourth, so x = 58 + 93 * 3 = 337.
// "ed_stop.png" gets the place of "ed_prove.png", whose button wears that picture during a search.
// An unknown name gets a point far off the screen.
eng::Vec2 EditorLayer::buttonAt(const std::string& image) {
    for (size_t i = 0; i < std::size(kTools); ++i)
        if (image == kTools[i]) return {kToolX0 + kToolDX * static_cast<float>(i), kToolsY};
    for (size_t i = 0; i < std::size(kSteps); ++i)
        if (image == kSteps[i] || (i == 2 && image == "ed_stop.png")) return {kStepX[i], kStepsY};
    return {-1000.f, -1000.f};
}

eng::Vec2 EditorLayer::paletteAt(int kind) { return {kPaletteX0 + kPaletteDX * static_cast<float>(kind), kPaletteY}; }

eng::Vec2 EditorLayer::menuToolAt(const std::string& image) const {
    if (!menu_) return {-1000.f, -1000.f};
    for (size_t i = 0; i < std::size(kMenuTools); ++i)
        if (image == kMenuTools[i]) {
            // The menu node sits in screen units, so its place is divided by the scale before the
            // tool's offset is added. The offsets, -184, -92, 0, 92 and 184, are those openMenu()
            // lays the pictures out with; the two must change together.
            const eng::Vec2 at = menu_->getPosition();
            return {at.x / scale_.x + kMenuDX * (static_cast<float>(i) - 2.f), at.y / scale_.y};
        }
    return {-1000.f, -1000.f};
}

// pieces_ runs parallel to the level's pieces as of the last redraw(), which makes new sprites
// each time, so the pointer should not be kept across an edit.
eng::Sprite* EditorLayer::pieceSprite(int piece) const {
    return piece >= 0 && piece < static_cast<int>(pieces_.size()) ? pieces_[static_cast<size_t>(piece)] : nullptr;
}

bool EditorLayer::init() {
    if (!eng::Layer::init()) return false;
    scale_ = DesignScale::ofScreen();
    const levels::Palette& palette = model().palette();

    backdrop_ = addScaledSprite(*this, "bg.png", scale_, {384, 512});
    backdrop_->setBackdrop(true);
    eng::Sprite* ground = addScaledSprite(*this, "bgground.png", scale_, {384, 136});
    ground->setBackdrop(true);
    pile_ = addChild(eng::Node::create(), kPileZ);
    chick_ = addScaledSprite(*this, "nrml_chick.png", scale_, model().level().chick, kPileZ);
    // The layer's tree owns this node and the others added here; the members only point into it.
    select_ = addChild(eng::Sprite::create("ed_select.png"), kSelectZ);
    select_->setVisible(false);

    const std::vector<std::string> kinds = palette.kinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
        // Takes the middle size that is not fixed: index 1 of three or of four. EditorModel::add()
        // picks by the same sum, so the icon shows the piece that will come out. A kind without
        // such an item gets no icon, but its slot stays empty so that later kinds still match
        // paletteAt().
        const levels::PaletteItem* it = palette.item(kinds[k], (palette.sizes(kinds[k]) - 1) / 2, false);
        if (!it) continue;
        eng::Sprite* icon = addScaledSprite(*this, it->image, scale_, paletteAt(static_cast<int>(k)), kUiZ);
        // The longer side is brought down to 64 units and small pictures are never enlarged: 128
        // by 32 gives 0.5, 40 by 30 gives 1.
        const float fit = std::min(1.f, kPaletteIcon / std::max(it->size.width, it->size.height));
        icon->setScale(scale_.x * fit, scale_.y * fit);
    }
    for (const char* t : kTools) buttons_[t] = addScaledSprite(*this, t, scale_, buttonAt(t), kUiZ);
    for (const char* t : kSteps) buttons_[t] = addScaledSprite(*this, t, scale_, buttonAt(t), kUiZ);

    if (auto timer = eng::ProgressTimer::create(eng::Sprite::create("back_progress.png"))) {
        timer->setType(eng::ProgressTimer::Type::Bar);
        // The midpoint on the left edge, with a change rate in x alone, makes the bar fill from
        // left to right.
        timer->setMidpoint({0.f, 0.5f});
        timer->setBarChangeRate({1.f, 0.f});
        timer->setPercentage(0.f);
        timer->setPosition(scale_.at(kBarAt));
        timer->setScale(scale_.x, scale_.y);
        bar_ = addChild(std::move(timer), kUiZ);
        bar_->setVisible(false);
    }
    barFrame_ = addScaledSprite(*this, "progress.png", scale_, kBarAt, kUiZ);
    barFrame_->setVisible(false);

    auto touch = eng::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchBegan(t); };
    touch->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMoved(t); };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    touch->onTouchHeld = [this](eng::Touch* t, eng::Event*) { onTouchHeld(t); };
    addEventListener(std::move(touch));
    auto keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](int code, int mods) { onKey(code, mods); };
    addEventListener(std::move(keys));

    redraw();
    // A proof found for the level as it stands still holds.
    if (!session().provenText.empty() && session().provenText == model().text()) {
        showLine("proof_proven.png");
        showScore(session().proof.score);
        // showLine() has just started its four-second count. Zero switches the count off, since
        // update() only counts down from a positive value, so the line stays.
        lineFor_ = 0.f;
    }
    scheduleUpdate();
    return true;
}

void EditorLayer::redraw() {
    const levels::MadeLevel& level = model().level();
    const levels::Palette& palette = model().palette();
    // The remainder keeps a backdrop number past the end of the list usable: 7 with five backdrops
    // shows number 2. With no backdrops the picture set in init() stays.
    if (!palette.backdrops.empty())
        backdrop_->setTexture(palette.backdrops[static_cast<size_t>(level.backdrop) % palette.backdrops.size()].image);
    // The old sprites go with this call, so pieces_ is emptied and refilled in the same order as
    // level.pieces; pieceSprite() relies on the two indexes agreeing.
    pile_->removeAllChildren();
    pieces_.clear();
    for (const levels::MadePiece& p : level.pieces) {
        eng::Sprite* s = addScaledSprite(*pile_, p.image, scale_, p.at);
        s->setRotation(p.turn);
        pieces_.push_back(s);
    }
    chick_->setPosition(scale_.at(level.chick));
    const int sel = model().selected();
    if (eng::Sprite* s = pieceSprite(sel)) {
        const eng::Size size = s->getContentSize();
        const eng::Size frame = select_->getContentSize();
        // The frame stands 6 units outside the picture on each side. Its scale is the wanted size
        // over its own: a piece 100 wide with a frame picture 56 wide gives 112 / 56 = 2, times
        // the screen scale.
        select_->setScale(scale_.x * (size.width + 12.f) / frame.width, scale_.y * (size.height + 12.f) / frame.height);
        select_->setPosition(s->getPosition());
        select_->setRotation(s->getRotation());
        select_->setVisible(true);
    } else {
        select_->setVisible(false);
    }
    // The fourth letter tells the two names apart, 'u' in "ed_undo.png" and 'r' in "ed_redo.png".
    for (const char* t : {"ed_undo.png", "ed_redo.png"})
        buttons_[t]->setOpacity((t[3] == 'u' ? model().canUndo() : model().canRedo()) ? 255 : 110);
    // Dimming is only a look. buttonHit() asks for visibility, so a dimmed tool still takes the
    // touch, and the model then refuses the change because no piece is selected.
    for (const char* t : {"ed_turn.png", "ed_smaller.png", "ed_bigger.png", "ed_fixed.png", "ed_delete.png"})
        buttons_[t]->setOpacity(sel >= 0 ? 255 : 110);
    buttons_["ed_share.png"]->setOpacity(session().provenText == model().text() ? 255 : 110);
}

// To be called after each change of the model. Texts are compared, so an edit that ends where it
// began leaves a running search alone. provenText is not cleared: undoing back to the proven level
// makes it shareable again.
void EditorLayer::edited() {
    // A change makes a new level: its old proof is no proof of it.
    if (prover_ && provingText_ != model().text()) dropProof();
    if (lineImage_ == "proof_proven.png" && session().provenText != model().text()) showLine("");
    redraw();
}

eng::Vec2 EditorLayer::design(eng::Touch* touch) const {
    const eng::Vec2 p = convertToNodeSpace(touch->getLocation());
    return {p.x / scale_.x, p.y / scale_.y};
}

bool EditorLayer::buttonHit(const std::string& image, eng::Vec2 p) const {
    auto it = buttons_.find(image);
    if (it == buttons_.end() || !it->second->isVisible()) return false;
    // Bounding boxes are in the layer's scaled units, so the design point goes back through the
    // scale.
    return it->second->getBoundingBox().containsPoint(scale_.at(p));
}

// Each path returns true, so the layer claims the touch even where nothing was hit.
bool EditorLayer::onTouchBegan(eng::Touch* touch) {
    const eng::Vec2 p = design(touch);
    // A second finger on the screen while one holds a piece turns it.
    for (auto& [id, g] : grabs_) {
        if (g.piece < 0 || id == touch->getId()) continue;
        const levels::MadePiece& m = model().level().pieces[static_cast<size_t>(g.piece)];
        const eng::Vec2 other = m.at;
        // Keeps the starting angle in radians, seen from the piece's centre, and the starting turn
        // in degrees. Each later move is worked out from this start, so rounding does not add up
        // over a long turn.
        twist_ = std::make_pair(std::atan2(p.y - other.y, p.x - other.x), m.turn);
        // kNone marks this finger as the turning one for the move and end handlers.
        grabs_[touch->getId()] = Grab{kNone};
        return true;
    }
    if (menu_) {
        for (const char* t : kMenuTools) {
            const eng::Vec2 at = menuToolAt(t);
            if (std::fabs(p.x - at.x) <= 40.f && std::fabs(p.y - at.y) <= 40.f) {
                // Copied because closeMenu() resets menuPiece_.
                const int piece = menuPiece_;
                tool(t, piece);
                if (menu_) closeMenu();
                return true;
            }
        }
        // A touch beside the tools closes the menu and then goes on, so the same touch can still
        // press a button or take hold of a piece.
        closeMenu();
    }
    for (const auto& [image, sprite] : buttons_) {
        if (!buttonHit(image, p)) continue;
        clickSound();
        pressPulse(sprite, scale_.x, scale_.y);
        if (image == "ed_levels.png") {
            dropProof();
            eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.f, Level_screen::createScene()));
        } else if (image == "ed_try.png") {
            tryIt();
        } else if (image == "ed_prove.png") {
            // The map key stays "ed_prove.png" while the button shows the stop picture, so this
            // one branch both starts and stops.
            proving() ? stopProof() : proveIt();
        } else if (image == "ed_share.png") {
            shareIt();
        } else {
            tool(image, model().selected());
        }
        return true;
    }
    // A palette piece dragged out is a new piece, under the finger.
    const std::vector<std::string> kinds = model().palette().kinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const eng::Vec2 at = paletteAt(static_cast<int>(k));
        // Half the spacing, 38 units, to either side: neighbouring slots meet without a gap, and
        // on the shared edge the earlier kind wins.
        if (std::fabs(p.x - at.x) > kPaletteDX / 2 || std::fabs(p.y - at.y) > 40.f) continue;
        const int piece = model().add(kinds[k], {p.x, p.y - 60.f});
        // The level is full or the kind has no free piece; the touch is used up and nothing is
        // held.
        if (piece == kNone) return true;
        // The offset repeats the 60 units used for add(), so the piece keeps its distance as the
        // finger moves. It starts as changed because add() has already recorded an undo step: one
        // undo then takes back both the new piece and its first drag. It also keeps a long press
        // from opening the menu during that drag.
        grabs_[touch->getId()] = Grab{piece, {0.f, -60.f}, true};
        edited();
        return true;
    }
    const int hit = model().pieceAt(p);
    if (hit == kNone) {
        model().select(kNone);
        redraw();
        return true;
    }
    // The chick can be dragged but is not selected, so the tools keep the piece they had.
    if (hit != kChick) model().select(hit);
    const eng::Vec2 at = hit == kChick ? model().level().chick : model().level().pieces[static_cast<size_t>(hit)].at;
    grabs_[touch->getId()] = Grab{hit, {at.x - p.x, at.y - p.y}};
    redraw();
    return true;
}

void EditorLayer::onTouchMoved(eng::Touch* touch) {
    auto it = grabs_.find(touch->getId());
    if (it == grabs_.end()) return;
    const eng::Vec2 p = design(touch);
    if (it->second.piece == kNone) {
        // The turning finger: the piece turns as the line between the two does.
        const int piece = model().selected();
        if (!twist_ || piece < 0) return;
        const eng::Vec2 centre = model().level().pieces[static_cast<size_t>(piece)].at;
        // With a start angle of 0 and a start turn of 10, a finger a quarter circle
        // counter-clockwise gives pi / 2 and the piece is set to 10 - 90 = -80 degrees. Where
        // atan2 jumps between pi and -pi the result is off by a full 360, which turnTo() wraps
        // away.
        const float angle = std::atan2(p.y - centre.y, p.x - centre.x);
        // The mark is set on the holding finger's grab, not on the turning one's, so that a drag
        // and a turn within one hold make a single undo step.
        for (auto& [id, g] : grabs_)
            if (g.piece == piece && !g.changed) {
                model().beginChange();
                g.changed = true;
            }
        // Counter-clockwise on the screen is a negative turn.
        model().turnTo(piece, twist_->second - (angle - twist_->first) * 180.f / kPi);
        edited();
        return;
    }
    Grab& g = it->second;
    if (twist_) return;  // while turning, the piece stays where it is
    // The undo step is taken at the first move, before the model changes, so a mere tap records
    // none and a whole drag records one.
    if (!g.changed) {
        model().beginChange();
        g.changed = true;
    }
    model().moveTo(g.piece, {p.x + g.offset.x, p.y + g.offset.y});
    edited();
}

void EditorLayer::onTouchEnded(eng::Touch* touch) {
    auto it = grabs_.find(touch->getId());
    if (it == grabs_.end()) return;
    // Read before the erase, which ends the iterator. The holding finger may stay down, and its
    // moves then drag the piece again.
    if (it->second.piece == kNone) twist_.reset();
    grabs_.erase(it);
    if (grabs_.empty()) twist_.reset();
}

void EditorLayer::onTouchHeld(eng::Touch* touch) {
    auto it = grabs_.find(touch->getId());
    // The menu is for a piece that was pressed and left still: not the chick, not after a drag and
    // not during a turn.
    if (it == grabs_.end() || it->second.piece < 0 || it->second.changed || twist_) return;
    openMenu(it->second.piece);
}

void EditorLayer::openMenu(int piece) {
    closeMenu();
    const levels::MadePiece& m = model().level().pieces[static_cast<size_t>(piece)];
    const float half = model().halfExtent(piece).y;
    // A piece at y = 400 with a half height of 30 gets its tools at 490. At 750 they would come to
    // 840, past the limit of 798 under the tool strip, so they go below it, at 660.
    float y = m.at.y + half + kMenuGap;
    if (y > kToolsY - 80.f) y = m.at.y - half - kMenuGap;
    // The centre is kept between 234 and 534, which leaves the outer tools' centres at least 50
    // units from the screen's sides: a piece at x = 40 gets tools from 50 to 418.
    const float x = std::clamp(m.at.x, 2.f * kMenuDX + 50.f, 768.f - 2.f * kMenuDX - 50.f);
    auto menu = eng::Node::create();
    menu->setPosition(scale_.at({x, y}));
    menu_ = addChild(std::move(menu), kMenuZ);
    for (size_t i = 0; i < std::size(kMenuTools); ++i) {
        eng::Sprite* s = addScaledSprite(*menu_, kMenuTools[i], scale_, {kMenuDX * (static_cast<float>(i) - 2.f), 0.f});
        (void)s;
    }
    menuPiece_ = piece;
}

void EditorLayer::closeMenu() {
    if (menu_) menu_->removeFromParent();
    menu_ = nullptr;
    menuPiece_ = kNone;
}

// A name that matches nothing does nothing. Undo, redo and the backdrop pass over the piece; the
// others return false when the piece or its new form does not exist, and then neither the redraw
// nor the proof check runs.
void EditorLayer::tool(const std::string& image, int piece) {
    EditorModel& m = model();
    bool changed = false;
    if (image == "ed_undo.png") changed = m.undo();
    else if (image == "ed_redo.png") changed = m.redo();
    else if (image == "ed_backdrop.png") m.nextBackdrop(), changed = true;
    else if (image == "ed_turn.png") changed = m.turnBy(piece, kTurnStep);
    else if (image == "ed_smaller.png") changed = m.resize(piece, -1);
    else if (image == "ed_bigger.png") changed = m.resize(piece, +1);
    else if (image == "ed_fixed.png") changed = m.setFixed(piece, !m.isFixed(piece));
    else if (image == "ed_delete.png") changed = m.remove(piece);
    if (changed) edited();
}

void EditorLayer::onKey(int code, int mods) {
    EditorModel& m = model();
    const int sel = m.selected();
    const bool shift = mods & eng::key::kShift, ctrl = mods & eng::key::kCtrl;
    const float nudge = shift ? 10.f : 1.f;
    // Each key press is an undo step of its own, and the new place goes through the same snapping
    // as a drag.
    auto move = [&](float dx, float dy) {
        if (sel < 0) return;
        m.beginChange();
        const eng::Vec2 at = m.level().pieces[static_cast<size_t>(sel)].at;
        m.moveTo(sel, {at.x + dx, at.y + dy});
        edited();
    };
    switch (code) {
        case eng::key::kLeft: move(-nudge, 0); break;
        case eng::key::kRight: move(nudge, 0); break;
        case eng::key::kUp: move(0, nudge); break;
        case eng::key::kDown: move(0, -nudge); break;
        case eng::key::kDelete:
        case eng::key::kBackspace: tool("ed_delete.png", sel); break;
        case eng::key::kEscape: closeMenu(); m.select(kNone); redraw(); break;
        // Q and E call the model directly, as tool() knows only the full step; negative degrees
        // turn counter-clockwise.
        case 'q': if (m.turnBy(sel, shift ? -1.f : -kTurnStep)) edited(); break;
        case 'e': if (m.turnBy(sel, shift ? 1.f : kTurnStep)) edited(); break;
        case '+': tool("ed_bigger.png", sel); break;
        case '-': tool("ed_smaller.png", sel); break;
        case 'f': tool("ed_fixed.png", sel); break;
        case 'b': tool("ed_backdrop.png", sel); break;
        // Z without Ctrl passes an empty name, which tool() matches with nothing.
        case 'z': tool(ctrl && shift ? "ed_redo.png" : ctrl ? "ed_undo.png" : "", sel); break;
        case 'y': if (ctrl) tool("ed_redo.png", sel); break;
        case 't': tryIt(); break;
        case 'p': proving() ? stopProof() : proveIt(); break;
        case 's': shareIt(); break;
        default: break;
    }
}

// ---- try it, prove it, share it ----------------------------------------------------

namespace {

std::unique_ptr<eng::Scene> tryScene() {
    auto def = std::make_shared<levels::LevelDef>();
    std::string error;
    // The level is tried from its text, the same form that is proven and shared, not from the
    // model's own data.
    const std::string text = session().model->text();
    if (!levels::parse_level(text, "made level", *def, error)) {
        eng::log("editor: the level cannot be tried: %s", error.c_str());
        return EditorLayer::createScene();
    }
    PlayLayer::MadeRun run;
    run.def = def;
    // Neither callback captures anything: both go to the session when called, so they work after
    // this layer has gone, and "again" parses the level anew.
    run.back = [] { return EditorLayer::createScene(); };
    run.again = [] { return tryScene(); };
    return PlayLayer::createMadeScene(std::move(run));
}

}  // namespace

void EditorLayer::tryIt() {
    dropProof();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.f, tryScene()));
}

void EditorLayer::proveIt() {
    dropProof();
    prover_ = Prover::make();
    // Kept as the record of what is being searched. edited() compares with it, and a win is stored
    // under it.
    provingText_ = model().text();
    prover_->start(provingText_);
    buttons_["ed_prove.png"]->setTexture("ed_stop.png");
    bar_->setPercentage(0.f);
    bar_->setVisible(true);
    barFrame_->setVisible(true);
    showLine("proof_searching.png");
    // Zeroed after showLine() so that the line lasts as long as the search.
    lineFor_ = 0.f;
}

// prover_ is kept, so proving() stays true and update() goes on polling until the result is there.
void EditorLayer::stopProof() {
    // Its result follows (a win found before the stop still proves the level).
    if (prover_) prover_->stop();
}

// Unlike stopProof() it throws the search away without reading a result, so a win already found is
// lost with it.
void EditorLayer::dropProof() {
    if (!prover_) return;
    prover_->stop();
    prover_.reset();
    buttons_["ed_prove.png"]->setTexture("ed_prove.png");
    bar_->setVisible(false);
    barFrame_->setVisible(false);
    // A share line may have replaced the searching one meanwhile; it is left to run out its time.
    if (lineImage_ == "proof_searching.png") showLine("proof_stopped.png");
}

// From 0 to 100 while the bar is shown, and -1 when it is not.
float EditorLayer::proofBar() const { return bar_ && bar_->isVisible() ? bar_->getPercentage() : -1.f; }

void EditorLayer::update(float dt) {
    // The count is taken down only while positive, so the line is cleared once, on the frame that
    // reaches or passes zero.
    if (lineFor_ > 0.f && (lineFor_ -= dt) <= 0.f) showLine("");
    if (!prover_) return;
    const ProofProgress p = prover_->progress();
    bar_->setPercentage(static_cast<float>(std::clamp(p.fraction, 0.0, 1.0) * 100.0));
    std::optional<ProofResult> r = prover_->result();
    if (!r) return;
    // The result is held by value in r, so the prover can go before it is used.
    prover_.reset();
    buttons_["ed_prove.png"]->setTexture("ed_prove.png");
    bar_->setVisible(false);
    barFrame_->setVisible(false);
    // A win found before a stop proves the level as well.
    const bool proven = !r->script.empty() && (r->verdict == ProofVerdict::Proven || r->verdict == ProofVerdict::Stopped);
    // Rewriting the verdict sends a stopped search that had a win through the same branch as a
    // finished one, and past the log line below.
    if (proven) r->verdict = ProofVerdict::Proven;
    switch (r->verdict) {
        case ProofVerdict::Proven:
            // The text the search was given is the one its script wins, so that is what gets
            // recorded.
            session().provenText = provingText_;
            session().proof = *r;
            showLine("proof_proven.png");
            showScore(r->score);
            break;
        case ProofVerdict::StandsNot: showLine("proof_stands_not.png"); break;
        case ProofVerdict::NoWinFound: showLine("proof_no_win.png"); break;
        case ProofVerdict::Stopped: showLine("proof_stopped.png"); break;
        case ProofVerdict::BadLevel: showLine("proof_bad.png"); break;
    }
    if (r->verdict != ProofVerdict::Proven && !r->why.empty()) eng::log("editor: not proven: %s", r->why.c_str());
    // Brings the share button to full strength when the proof fits the level.
    redraw();
}

void EditorLayer::showLine(const std::string& image) {
    lineImage_ = image;
    // The score's digits belong to the line before, so showScore() has to come after showLine(),
    // never ahead of it.
    for (eng::Sprite* d : digits_) d->removeFromParent();
    digits_.clear();
    if (image.empty()) {
        if (line_) line_->setVisible(false);
        return;
    }
    // The sprite is made at the first line and kept; later lines only change its picture.
    if (!line_) line_ = addScaledSprite(*this, image, scale_, kLineAt, kUiZ);
    line_->setTexture(image);
    line_->setVisible(true);
    lineFor_ = kLineSeconds;
}

void EditorLayer::showScore(int score) {
    // The best score, in the win's digits, after the line's last word.
    float x = kLineAt.x + 200.f;
    for (char c : std::to_string(score)) {
        eng::Sprite* d = addScaledSprite(*this, std::string("score") + c + ".png", scale_, {x, kLineAt.y - 14.f}, kUiZ);
        d->setScale(scale_.x * 0.5f, scale_.y * 0.5f);
        // x is in design units and the digits are drawn at half size, so half a picture's width is
        // one step: digits 40 wide stand at 584, 604 and 624.
        x += d->getContentSize().width * 0.5f;
        digits_.push_back(d);
    }
}

void EditorLayer::shareIt() {
    Session& s = session();
    const std::string text = model().text();
    // An edit since the proof makes the texts differ, and an empty script gives nothing to put in
    // the link.
    if (s.provenText != text || s.proof.script.empty()) {
        showLine("share_needs_proof.png");
        return;
    }
    const std::string fragment = levelLinkFragment(text, s.proof.script);
#ifdef __EMSCRIPTEN__
    eng::platform::shareLink(fragment);
    showLine("share_linked.png");
#else
    std::string path = s.file;
    // The length is compared first, so the subtraction in the next test cannot wrap below zero. A
    // file without the shared ending is not written over; the level gets a new name in the "made"
    // folder instead.
    if (path.size() < std::string(kFileEnding).size() ||
        path.compare(path.size() - std::string(kFileEnding).size(), std::string::npos, kFileEnding) != 0) {
        const std::string& dir = eng::currentLaunchOptions().dataDir;
        const std::string folder = (dir.empty() ? eng::defaultDataDir() : dir) + "/made";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        path = folder + "/level-" + levels::made_level_id(text).substr(0, 8) + kFileEnding;
    }
    std::string error;
    if (!writeSharedFile(path, text, s.proof.script, error)) {
        eng::log("editor: cannot share: %s", error.c_str());
        return;
    }
    // This path has the shared ending, so later shares in the session write to it again, even
    // after the level has changed.
    s.file = path;
    eng::platform::shareLink(fragment);
    eng::log("editor: shared as %s; its link: https://perchgame.org/#%s", eng::shownText(path).c_str(),
             fragment.c_str());
    showLine("share_saved.png");
#endif
}

}  // namespace perch::editor
