/*
 * Fetches the versioned function table of the current context; a failed lookup and a failed
 * initialisation both end as nullptr, so callers need only one check.
 */
#include "Kestrix/view/GlFunctions.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

namespace kestrix {

GlFunctions* currentGlFunctions() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) {
        return nullptr;
    }
    auto* functions = QOpenGLVersionFunctionsFactory::get<GlFunctions>(context);
    if (functions != nullptr && !functions->initializeOpenGLFunctions()) {
        return nullptr;
    }
    return functions;
}

} // namespace kestrix
