#pragma once

#include <algorithm>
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
// The point `t` of the way from a to b (0 gives a, 1 gives b).
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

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

// The turn from a to b, `t` of the way (0 gives a, 1 gives b), at an even
// angular pace and the short way round.
inline Quat slerp(Quat a, Quat b, float t) {
    float c = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (c < 0) {  // q and -q are the same turn: take the nearer one
        b = {-b.w, -b.x, -b.y, -b.z};
        c = -c;
    }
    float wa = 1 - t, wb = t;
    // Nearly the same turn: the sine below would vanish, and a straight
    // blend is as good.
    if (c < 0.9995f) {
        const float angle = std::acos(c);
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    return Quat{a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb}.normalized();
}

// The turn about the up axis that makes +z point along `direction` (its
// height is ignored); none for a vertical or zero direction.
inline Quat facing(Vec3 direction) {
    const float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (len <= 0) return {};
    // The half angle from the whole one's cosine, without trigonometry: the
    // walkers call this every step.
    const float c = std::clamp(direction.z / len, -1.0f, 1.0f);
    const float halfCos = std::sqrt((1 + c) * 0.5f);
    const float halfSin = std::sqrt((1 - c) * 0.5f);
    return {halfCos, 0, direction.x < 0 ? -halfSin : halfSin, 0};
}

}  // namespace vanride
