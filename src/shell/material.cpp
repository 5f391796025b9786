/*
 * Keeps one material description, filled with defaults by the constructor; each setter overwrites
 * one of its colours or the power and always returns true, and Apply hands the whole description
 * to a device.
 */
#include "shell/material.h"

Material::Material() {
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    material.specular = {0, 0, 0, 1};
    material.emissive = {0, 0, 0, 1};
    material.power = 1.0f;
}

bool Material::SetDiffuse(float r, float g, float b, float a) {
    material.diffuse = {r, g, b, a};
    return true;
}

bool Material::SetAmbient(float r, float g, float b, float a) {
    material.ambient = {r, g, b, a};
    return true;
}

bool Material::SetSpecular(float r, float g, float b, float a) {
    material.specular = {r, g, b, a};
    return true;
}

bool Material::SetEmissive(float r, float g, float b, float a) {
    material.emissive = {r, g, b, a};
    return true;
}

bool Material::SetPower(float power) {
    material.power = power;
    return true;
}

// With a null device nothing is set, yet true is still returned.
bool Material::Apply(platform::Device* device) const {
    if (device) device->SetMaterial(material);
    return true;
}
