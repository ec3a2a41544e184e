#pragma once
// Frame animation: a list of frames, each shown for its own delay. Animate plays the list once
// on its target through Node::setDisplayFrameName (a sprite shows the frame of that name);
// Animate::createLooping plays it forever. Frame i is shown from the sum of the delays before
// it up to (not including) the end of its own delay; once finished the last frame stays,
// unless restoreOriginalFrame is set.

#include <memory>
#include <string>
#include <vector>

#include "engine/ActionInterval.h"

namespace engine {

struct AnimationFrame {
    std::string name;
    double delay = 0.0;
};

class Animation {
public:
    static std::shared_ptr<Animation> create() { return std::make_shared<Animation>(); }
    // Every frame with the same delay.
    static std::shared_ptr<Animation> create(const std::vector<std::string>& frameNames,
                                             double delayPerFrame);

    void addFrame(std::string name, double delay);
    const std::vector<AnimationFrame>& frames() const { return frames_; }
    double totalDuration() const { return total_; }

    bool restoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }

private:
    std::vector<AnimationFrame> frames_;
    double total_ = 0.0;
    bool restoreOriginalFrame_ = false;
};

class RepeatForever;

class Animate : public ActionInterval {
public:
    static std::shared_ptr<Animate> create(std::shared_ptr<const Animation> animation);
    static std::shared_ptr<RepeatForever> createLooping(std::shared_ptr<const Animation> animation);
    explicit Animate(std::shared_ptr<const Animation> animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double progress) override;
    // The index of the frame shown, or -1 before the first update.
    int currentFrameIndex() const { return current_; }

private:
    std::shared_ptr<const Animation> animation_;
    std::vector<double> starts_;  // start time of each frame
    int current_ = -1;
    std::string originalFrame_;
};

}  // namespace engine
