// The gameplay layer of levels 21-50 (night sky on 21-30, no sky after).
#pragma once

#include <memory>

#include "scenes/play/play_layer.h"

class Level2 : public PlayLayer {
public:
    // A physics scene (gravity (0, -150)) holding a new Level2 for `lvl`.
    static std::unique_ptr<eng::Scene> createScene();
    // A new, initialised layer, or null when init fails.
    static std::unique_ptr<Level2> create();

    bool init() override;
    void update(float dt) override;
    void next_method() override;
    void boxbroke_sound() override;

    void init21();
    void init22();
    void init23();
    void init24();
    void init25();
    void init26();
    void init27();
    void init28();
    void init29();
    void init30();
    void init31();
    void init32();
    void init33();
    void init34();
    void init35();
    void init36();
    void init37();
    void init38();
    void init39();
    void init40();
    void init41();
    void init42();
    void init43();
    void init44();
    void init45();
    void init46();
    void init47();
    void init48();
    void init49();
    void init50();

protected:
    void break_sound(int kind) override;
    std::unique_ptr<eng::Scene> sameClassScene() const override;
    void buildLevel(int n) override;
};
