//===- location.cpp - Source locations ------------------------------------===//

#include "vextal/ir/location.h"

#include "vextal/ir/context_impl.h"

namespace vextal {

bool LocationAttr::classof(Attribute attr) { return isa<FileLineColLoc, UnknownLoc>(attr); }

FileLineColLoc FileLineColLoc::get(StringAttr filename, unsigned line, unsigned column) {
  return filename.getContext()->getAttributeUniquer().get<detail::FileLineColLocStorage>(
      getTypeID(), detail::FileLineColLocStorage::KeyTy(filename, line, column));
}

FileLineColLoc FileLineColLoc::get(VextalContext *ctx, StringRef filename, unsigned line,
                                   unsigned column) {
  return get(StringAttr::get(ctx, filename), line, column);
}

UnknownLoc UnknownLoc::get(VextalContext *ctx) { return ctx->getImpl().unknownLoc; }

} // namespace vextal
