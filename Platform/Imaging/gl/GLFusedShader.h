#pragma once

#include "Node.h"

#include <QByteArray>

#include <vector>

namespace imaging {

// Writes one fragment shader for a pointwise part of a recipe: every node of the part becomes a
// function of the plane pixel that calls its inputs' functions, so that colour steps, crops,
// clamps, whole-pixel moves and the final store run in one pass instead of one pass each.
// Inputs computed by earlier passes are read from textures.
//
// Uniforms of function k are named u<k>_…; textures t<j> with rectangles t<j>_rect.
class GLFusedShader {
public:
    // A texture read (a result of an earlier pass); returns its index j.
    int addTexture();
    // A node function over its input functions (as returned by addTexture/addNode, see
    // call()); returns its index k.
    int addNode(NodeKind kind, const std::vector<QByteArray>& inputCalls);
    // The call of a texture j or node k as an input of a later node.
    static QByteArray textureCall(int j) { return "t" + QByteArray::number(j); }
    static QByteArray nodeCall(int k) { return "n" + QByteArray::number(k); }

    // The fragment shader whose result is the function `root` at each plane pixel, or, with
    // `store`, that value as 8-bit pixels of a region read back top row first.
    QByteArray source(const QByteArray& root, bool store) const;

    int textureCount() const { return m_textures; }

private:
    int m_textures = 0;
    int m_nodes = 0;
    QByteArray m_functions;
};

} // namespace imaging
