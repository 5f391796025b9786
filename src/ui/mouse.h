#pragma once
// The mouse cursor: a picture that follows the mouse's movement in screen pixels and, on a left
// click, sends a pick query along the camera ray through the cursor to every thing, so every
// clickable picture under it gets its click flag.
#include <cstdint>

#include "ui/pic.h"

class CMouse : public CPic {
public:
    static constexpr int32_t kLayer = 100;

    CMouse();
    ~CMouse() override = default;

    void Think() override;

    // The left-click pick query at the cursor's position; the id of the nearest thing hit along
    // the ray, or 0 (pictures are flagged without being the nearest hit).
    int32_t Click();
};
