#pragma once

namespace savegame {

// Where loading and saving report each finished stage.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void step() = 0;
};

class NoProgress final : public Progress {
public:
    void step() override {}
};

} // namespace savegame
