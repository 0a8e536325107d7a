// A point name in a field of 16 characters, as every listing prints it.
#pragma once

#include <string>

#include "points/point_name.h"

namespace tp {

// The name right-aligned in a field of 16 characters (bytes as read).
inline void appendName16(std::string& out, const PointName& name) {
  if (name.length < PointName::kMaxLength) out.append(PointName::kMaxLength - name.length, ' ');
  out.append(name.view());
}

}  // namespace tp
