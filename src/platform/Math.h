#pragma once

#include <cmath>

namespace vanride {

// World-space vector in metres. Y is up.
struct Vec3 {
    float x = 0, y = 0, z = 0;

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Texture coordinates and offsets.
struct Vec2 {
    float x = 0, y = 0;
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

// Four packed values, such as a texture's scale (x, y) and offset (z, w).
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend constexpr bool operator==(Vec4, Vec4) = default;
};

constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit quaternion for orientations.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    static Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float degrees) {
        float len = axis.length();
        if (len <= 0) return {};
        float half = degrees * 3.14159265358979f / 360.0f;
        float s = std::sin(half) / len;
        return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
    }
    // Yaw (y), pitch (x), roll (z) in degrees, applied roll, pitch, then yaw.
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
    }

    Quat conjugate() const { return {w, -x, -y, -z}; }
    // Back to unit length: a rotation composed every frame drifts off it.
    Quat normalized() const {
        float n = std::sqrt(w * w + x * x + y * y + z * z);
        if (n <= 0) return {};
        return {w / n, x / n, y / n, z / n};
    }

    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
    }
    Vec3 rotate(Vec3 v) const {
        Vec3 q{x, y, z};
        Vec3 t = cross(q, v) * 2.0f;
        return v + t * w + cross(q, t);
    }
    friend constexpr bool operator==(Quat, Quat) = default;
};

}  // namespace vanride
