// The entry points of libqddbtools404 as an in-process component
// (platform/automation/component.h). The class identifiers never change.

#include "host/dbtools/project_loader.h"
#include "platform/automation/component.h"

namespace qd {
namespace {

constexpr int kLibraryVersion = 1;

constexpr ComponentClass kClasses[] = {
    {"QdDBTools404.CQdProjectLoader", "{C69E376A-8AF2-4BFF-9B3D-EE43458DD10C}",
     [] { return Ref<Object>(new CQdProjectLoader); }},
};

}  // namespace
}  // namespace qd

QD_COMPONENT_ENTRY_POINTS(qd::kClasses, qd::kLibraryVersion)
