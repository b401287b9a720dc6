// The gameplay layer of levels 1-20 (day sky; the ice break logs "ice").
#pragma once

#include <memory>

#include "scenes/play/play_layer.h"

class Level1 : public PlayLayer {
public:
    // A physics scene (gravity (0, -150)) holding a new Level1 for `lvl`.
    static std::unique_ptr<eng::Scene> createScene();
    // A new, initialised layer, or null when init fails.
    static std::unique_ptr<Level1> create();

    bool init() override;
    void update(float dt) override;
    bool onContactBegan(eng::PhysicsContact& contact) override;
    void next_method() override;
    void boxbroke_sound() override;
    void icebroke_sound();

    void init1();
    void init2();
    void init3();
    void init4();
    void init5();
    void init6();
    void init7();
    void init8();
    void init9();
    void init10();
    void init11();
    void init12();
    void init13();
    void init14();
    void init15();
    void init16();
    void init17();
    void init18();
    void init19();
    void init20();

protected:
    void break_sound(int kind) override;
    std::unique_ptr<eng::Scene> sameClassScene() const override;
    void buildLevel(int n) override;
};
