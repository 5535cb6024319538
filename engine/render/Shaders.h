/*
 * Holds the GLSL sources for lit meshes, sun depth, sky, particles and overlays, as vertex and
 * fragment pairs joined by their in and out names. The depth pass and the mesh pass take the model
 * matrix from the same attribute locations and use uLightViewProj alike, so a mesh looks up the
 * map in the space it was drawn in. Both halves of a mesh or sky pair must agree on CHEAP: mixed
 * mesh halves would make colours linear twice or not at all, and the cheap sky fragment reads a
 * vDir that only the cheap vertex stage writes.
 */
#pragma once
// Shader sources, without their first line: GlslPrefix() supplies "#version 330 core" or
// "#version 300 es" with precisions, so one source serves desktop GL and GLES 3.0. Only
// features both accept are used (no inverse(), no texture arrays, no geometry stages).
// Compiled with CHEAP defined they make the lower qualities' variants, with fewer steps a
// pixel for a software rasteriser. Internal to engine/render.
namespace engine::render_detail::shaders {

// Lit meshes. Per vertex: position, normal, colour; per instance: model matrix columns,
// colour, emissive (w: receives shadows).
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uSunDir;
uniform float uNormalOffset;

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmissive;
out vec4 vShadowPos;

#ifdef CHEAP
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
#endif

void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Normals under a scaled placement: dividing by the squared axis lengths is the
    // inverse transpose for rotation and scale, without a matrix inverse per vertex.
    vec3 axisLen2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
    vec3 n = normalize(mat3(model) * (aNormal / max(axisLen2, vec3(1e-8))));
    vWorldPos = world.xyz;
    vNormal = n;
    vColor = aColor * iColor;
    vEmissive = iEmissive;
#ifdef CHEAP
    // Made linear per corner rather than per pixel: the city's colours are flat over a face.
    vColor.rgb = toLinear(vColor.rgb);
    vEmissive.rgb = toLinear(vEmissive.rgb);
#endif
    // Shadow lookups start a little off the surface, more so where the light grazes it:
    // this removes self-shadowing stripes without detaching shadows from their casters.
    float grazing = 1.0 - clamp(dot(n, -uSunDir), 0.0, 1.0);
    vShadowPos = uLightViewProj * vec4(world.xyz + n * uNormalOffset * (0.35 + grazing), 1.0);
    gl_Position = uViewProj * world;
}
)";

// Light is summed in linear space and encoded by the final 1/2.2 power, so the sun, ambient and
// fog uniforms have to arrive linear. A point outside the shadow map's square or past its far
// depth counts as lit. Shadows fade over the last fifth of uShadowDistance: with 100, a point at
// 90 gets (100 - 90) / 20 = 0.5. The shoulder takes 1.0 to 1 / 1.12, about 0.89; fog is mixed in
// after it, so fully fogged meshes reach uFogColor exactly. With fog from 60 to 320, a distance of
// 190 gives half fog.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmissive;
in vec4 vShadowPos;

uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform float uShadowBias;
uniform vec2 uShadowTexel;
uniform float uShadowDistance;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on
uniform vec3 uCameraPos;

layout(location = 0) out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

float sunVisibility() {
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float ref = p.z - uShadowBias;
    // Four taps of the hardware's bilinear comparison, a texel apart: a soft edge about
    // three texels wide for the price of four lookups.
#ifdef CHEAP
    // One bilinear comparison: a harder edge, a quarter of the lookups.
    return texture(uShadowMap, vec3(p.xy, ref));
#endif
    vec2 d = uShadowTexel * 0.85;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), ref)) + texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), ref)) +
                texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), ref)) + texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), ref));
    return sum * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#ifdef CHEAP
    vec3 albedo = vColor.rgb;
#else
    vec3 albedo = toLinear(vColor.rgb);
#endif
    vec3 toSun = -uSunDir;
    float ndl = max(dot(n, toSun), 0.0);
    float distanceToEye = length(vWorldPos - uCameraPos);
    float shadow = 1.0;
    if (uShadowOn > 0.5 && vEmissive.w > 0.5 && ndl > 0.0) {
        float fade = clamp((uShadowDistance - distanceToEye) / (0.2 * uShadowDistance), 0.0, 1.0);
#ifdef CHEAP
        if (fade > 0.0)
#endif
        shadow = mix(1.0, sunVisibility(), uShadowStrength * fade);
    }
    // Sky light from above, bounce light from below, and the sun.
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
#ifdef CHEAP
    vec3 color = albedo * (ambient + uSunColor * (ndl * shadow)) + vEmissive.rgb;
#else
    vec3 color = albedo * (ambient + uSunColor * (ndl * shadow)) + toLinear(vEmissive.rgb);
#endif
    // A gentle shoulder, so bright colours in full sun keep their hue instead of clipping.
    color = color / (1.0 + 0.12 * color);
    float fog = uFog.z * clamp((distanceToEye - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
    fragColor = vec4(pow(color, vec3(1.0 / 2.2)), vColor.a);
}
)";

// Depth only, from the sun.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// The depth this pass is for comes from the rasteriser; the white only fills the colour output. No
// alpha is read and nothing is discarded, so a see-through mesh drawn with this pair would cast a
// full shadow.
inline constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The sky: one triangle over the whole view at the far plane; the colour comes from the
// direction of view (a gradient from below the horizon to the zenith, and the sun).
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
#ifdef CHEAP
// The direction of view before its length is evened out: on the far plane it runs linearly
// across the screen, so each corner's is interpolated exactly and no pixel needs the matrix.
out vec3 vDir;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraForward;
uniform float uOrthographic;
#endif
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
#ifdef CHEAP
    if (uOrthographic > 0.5) {
        vDir = uCameraForward + vec3(0.0, p.y * 0.5, 0.0);
    } else {
        vec4 farPoint = uInvViewProj * vec4(p, 1.0, 1.0);
        vDir = farPoint.xyz / farPoint.w - uCameraPos;
    }
#endif
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Both gradient branches give uHorizon at y = 0, so no seam shows there. The 0.55 power brings the
// top colour in early (y = 0.25 is already about 47% of the way), while the bottom colour is
// complete at y = -0.35. The cheap glow uses the same powers as the full one: 16 + 8 = 24 and 256
// + 32 + 8 + 4 = 300. A uSunSize of 0 must skip the sun block, because smoothstep is undefined
// when its two edges are equal. Unlike the mesh shader, this one writes its colours without a
// gamma step, so the uniforms must come ready for display.
inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraForward;
uniform float uOrthographic;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunSize;
layout(location = 0) out vec4 fragColor;
#ifdef CHEAP
in vec3 vDir;
void main() {
    vec3 dir = normalize(vDir);
    float y = dir.y;
    vec3 color = y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(y, 0.0, 1.0), 0.55))
                          : mix(uHorizon, uBottom, smoothstep(0.0, 0.35, -y));
    float towardSun = dot(dir, -uSunDir);
    // Further from the sun than this its glow stays under half an 8-bit step, so only the
    // pixels round it pay for it (its powers by repeated squaring).
    if (uSunSize > 0.0 && towardSun > 0.7) {
        float t2 = towardSun * towardSun, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16;
        float t256 = t32 * t32;
        t256 *= t256;
        t256 *= t256;
        float disc = smoothstep(1.0 - 0.00035 * uSunSize, 1.0 - 0.00020 * uSunSize, towardSun);
        float glow = t16 * t8 * 0.25 + t256 * t32 * t8 * t4 * 0.35;
        color += uSunColor * (glow * uSunSize + disc);
    }
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
#else
void main() {
    vec3 dir;
    if (uOrthographic > 0.5) {
        dir = normalize(uCameraForward + vec3(0.0, vNdc.y * 0.5, 0.0));
    } else {
        vec4 farPoint = uInvViewProj * vec4(vNdc, 1.0, 1.0);
        dir = normalize(farPoint.xyz / farPoint.w - uCameraPos);
    }
    float y = dir.y;
    vec3 color = y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(y, 0.0, 1.0), 0.55))
                          : mix(uHorizon, uBottom, smoothstep(0.0, 0.35, -y));
    float towardSun = max(dot(dir, -uSunDir), 0.0);
    if (uSunSize > 0.0) {
        float disc = smoothstep(1.0 - 0.00035 * uSunSize, 1.0 - 0.00020 * uSunSize, towardSun);
        float glow = pow(towardSun, 24.0) * 0.25 + pow(towardSun, 300.0) * 0.35;
        color += uSunColor * (glow * uSunSize + disc);
    }
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
#endif
)";

// Camera-facing particle quads; premultiplied output, so one blend serves smoke (alpha)
// and fire (added light) in a single back-to-front pass.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aUvAdd;  // uv, additive
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vColor;
out float vAdditive;
out float vDistance;
void main() {
    vUv = aUvAdd.xy;
    vAdditive = aUvAdd.z;
    vColor = aColor;
    vDistance = length(aPosition - uCameraPos);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Fog acts differently on the two kinds. Added light only fades out, since mixing in the fog
// colour would brighten whatever lies behind; smoke turns towards the fog colour but keeps its
// coverage a. For example, an additive rgb of 0.8 with a = 0.5 in half fog gives 0.8 * 0.5 * 0.5 =
// 0.2. Its alpha of 0 leaves the background whole under a premultiplied blend, which scales the
// background by one minus alpha. The 1e-3 floor keeps the division defined when fog start and end
// are equal.
inline constexpr const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vAdditive;
in float vDistance;
uniform sampler2D uAtlas;
uniform vec3 uFogColor;
uniform vec3 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uAtlas, vUv);
    float a = t.a * vColor.a;
    float fog = uFog.z * clamp((vDistance - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    vec3 rgb = vColor.rgb * t.rgb;
    if (vAdditive > 0.5) {
        fragColor = vec4(rgb * a * (1.0 - fog), 0.0);
    } else {
        fragColor = vec4(mix(rgb, uFogColor, fog) * a, a);
    }
}
)";

// Overlays: pixels with the origin at the top-left; straight alpha.
inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Without a texture the sample is taken as white, so vColor comes through unchanged and one
// program serves both plain and textured lists. The tint also multiplies alpha: a texel alpha of
// 0.5 under a vertex alpha of 0.5 gives 0.25. The colour is not multiplied by that alpha, so this
// output needs a straight-alpha blend and not the particles' premultiplied one.
inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uTextured;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = uTextured > 0.5 ? texture(uTexture, vUv) : vec4(1.0);
    fragColor = t * vColor;
}
)";

}  // namespace engine::render_detail::shaders
