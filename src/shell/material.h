#pragma once
// One Direct3D material: diffuse white, ambient half grey, specular and emissive black, power 1.
#include "platform/device.h"

class Material {
public:
    Material();
    virtual ~Material() = default;

    bool SetDiffuse(float r, float g, float b, float a);
    bool SetAmbient(float r, float g, float b, float a);
    bool SetSpecular(float r, float g, float b, float a);
    bool SetEmissive(float r, float g, float b, float a);
    bool SetPower(float power);
    // Sets the material on the device (nothing without one).
    bool Apply(platform::Device* device) const;

    platform::MaterialDesc material;
};
