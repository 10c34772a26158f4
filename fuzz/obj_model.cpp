// LIBS: orv_models
// The OBJ model reader with any bytes as the model file and its material library (the input is
// split at the first NUL byte: OBJ text before, MTL text after), then every geometry step the
// model slots run: indexes stay inside their arrays and nothing grows without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "models/glm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, size);
    const size_t objSize = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
    const std::string_view obj(text, objSize);
    const std::string_view mtl = nul ? std::string_view(text + objSize + 1, size - objSize - 1) : std::string_view();
    orv::GLMmodelPtr model = orv::glmReadOBJMemory(obj, "fuzz.obj", "", nul ? &mtl : nullptr);
    if (!model) return 0;
    for (const orv::GLMtriangle& t : model->triangles)
        for (int k = 0; k < 3; ++k)
            if (t.vindices[k] > model->numvertices || t.tindices[k] > model->numtexcoords ||
                t.nindices[k] > model->numnormals)
                __builtin_trap();
    if (model->numvertices) {
        orv::glmDimensions(model.get());
        orv::glmUnitize(model.get());
        orv::glmFacetNormals(model.get());
        orv::glmVertexNormals(model.get(), 90.0f);
        if (!model->numtexcoords) orv::glmLinearTexture(model.get());
    }
    for (orv::_GLMgroup* g = model->groups; g; g = g->next) {
        g->texturePlane = static_cast<int32_t>(g->numtriangles % 4);
        orv::glmGroupLinearTexture(model.get(), g);
        orv::GROUP_NAME_PARAMS params;
        orv::ObjGroupNameLineParser(g->name.c_str(), &params);
    }
    return 0;
}
