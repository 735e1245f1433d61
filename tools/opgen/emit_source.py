"""Emits <name>.cpp.inc: checkers and the definitions of the generated members."""

from __future__ import annotations

from builders import has_value_form, typed_builders
from model import Checker, Description, OpAttribute, OpDef, camel


def _subst(text: str, **names: str) -> str:
    for key, value in names.items():
        text = text.replace(f"$_{key}", value)
    return text


def _cpp_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# --- Checkers ------------------------------------------------------------------


def _emit_checker(checker: Checker, out: list[str]) -> None:
    c = checker.constraint
    f = checker.function
    if checker.kind == "type":
        pred = _subst(c.predicate, self="type")
        out.append(f"static LogicalResult {f}(Operation *op, Type type, StringRef valueKind,")
        out.append("                                   unsigned valueIndex) {")
        out.append(f"  if (!({pred}))")
        out.append("    return op->emitOpError(valueKind)")
        out.append(f"           << \" #\" << valueIndex << {_cpp_string(' must be ' + checker.summary + ', but got ')}")
        out.append("           << type;")
        out.append("  return success();")
        out.append("}")
    elif checker.kind == "attr":
        pred = _subst(c.predicate, self="attr")
        out.append(f"static LogicalResult {f}(Attribute attr, StringRef attrName, EmitErrorFn emitError) {{")
        out.append(f"  if (attr && !({pred}))")
        out.append("    return emitPropertyError(emitError)")
        out.append(f"           << \"attribute '\" << attrName")
        out.append(f"           << {_cpp_string(chr(39) + ' failed to satisfy constraint: ' + checker.summary)};")
        out.append("  return success();")
        out.append("}")
        out.append(f"static LogicalResult {f}(Operation *op, Attribute attr, StringRef attrName) {{")
        out.append(f"  return {f}(attr, attrName, [op]() {{ return op->emitOpError(); }});")
        out.append("}")
    else:
        pred = _subst(c.predicate, self="region")
        out.append(f"static LogicalResult {f}(Operation *op, [[maybe_unused]] Region &region, StringRef regionName,")
        out.append("                                   unsigned regionIndex) {")
        out.append(f"  if (!({pred})) {{")
        out.append("    InFlightDiagnostic diag = op->emitOpError(\"region #\");")
        out.append("    diag << regionIndex;")
        out.append("    if (regionName.empty())")
        out.append("      diag << \" \";")
        out.append("    else")
        out.append("      diag << \" ('\" << regionName << \"') \";")
        out.append(f"    return diag << {_cpp_string('failed to verify constraint: ' + checker.summary)};")
        out.append("  }")
        out.append("  return success();")
        out.append("}")


# --- Helpers over ops ------------------------------------------------------------


def _variadic_table(groups) -> str:
    return ", ".join("true" if g.is_variadic_like else "false" for g in groups)


def _index_and_length_body(op: OpDef, groups, count_expr: str, segments_expr: str | None) -> list[str]:
    if segments_expr is not None:
        return [f"  return ::vextal::getSegmentIndexAndLength({segments_expr}, index);"]
    if any(g.is_variadic_like for g in groups):
        return [
            f"  static constexpr bool isVariadic[] = {{{_variadic_table(groups)}}};",
            f"  return ::vextal::getVariadicGroupIndexAndLength(isVariadic, index, {count_expr});",
        ]
    return ["  return {index, 1};"]


def _needs_count(op: OpDef, groups, segmented: bool) -> bool:
    return not segmented and any(g.is_variadic_like for g in groups)


def _value_getter(attr: OpAttribute, cls: str, const: str, out: list[str]) -> None:
    c = attr.constraint
    if c.unit:
        out.append(f"bool {cls}::get{attr.camel}(){const} {{ return static_cast<bool>(get{attr.camel}Attr()); }}")
        return
    if not (c.return_type and c.convert):
        return
    ret = f"std::optional<{c.return_type}>" if attr.optional else c.return_type
    empty = "std::nullopt" if attr.optional else "{}"
    out.append(f"{ret} {cls}::get{attr.camel}(){const} {{")
    out.append(f"  auto attr = get{attr.camel}Attr();")
    out.append("  if (!attr)")
    out.append(f"    return {empty};")
    out.append(f"  return {_subst(c.convert, self='attr')};")
    out.append("}")


# --- Adaptors --------------------------------------------------------------------


def _emit_adaptors(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    base = f"detail::{cls}GenericAdaptorBase"
    count = "numOperands" if _needs_count(op, op.operands, op.segmented) else "/*numOperands*/"
    out.append(f"std::pair<unsigned, unsigned> {base}::getZQDOperandIndexAndLength(unsigned index,")
    out.append(f"                                                  unsigned {count}) const {{")
    seg = "getProperties().operandSegmentSizes" if op.segmented else None
    out.extend(_index_and_length_body(op, op.operands, "numOperands", seg))
    out.append("}")
    for attr in op.attributes:
        _value_getter(attr, base, " const", out)
    out.append("")
    out.append(f"{cls}Adaptor::{cls}Adaptor({cls} op) : {cls}GenericAdaptor(op->getOperands(), op) {{}}")
    out.append("")
    required = [a for a in op.record_attributes if not a.optional]
    strict = [a for a in required if a.constraint.checks_beyond_storage]
    loc = "loc" if required else "/*loc*/"
    out.append(f"LogicalResult {cls}Adaptor::verify(Location {loc}) {{")
    if required:
        out.append("  const Properties &prop = getProperties();")
    for attr in required:
        msg = f"'{op.full_name}' op requires attribute '{attr.name}'"
        out.append(f"  if (!prop.{attr.name})")
        out.append(f"    return emitError(loc, {_cpp_string(msg)});")
    for attr in strict:
        pred = _subst(attr.constraint.predicate, self="attr")
        msg = (f"'{op.full_name}' op attribute '{attr.name}' failed to satisfy constraint: "
               f"{attr.constraint.summary}")
        out.append(f"  if (Attribute attr = prop.{attr.name}; !({pred}))")
        out.append(f"    return emitError(loc, {_cpp_string(msg)});")
    out.append("  return success();")
    out.append("}")


# --- Properties --------------------------------------------------------------------


def _emit_properties(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    attrs = op.record_attributes

    out.append(f"LogicalResult {cls}::setPropertiesFromAttr(Properties &prop, Attribute attr,")
    out.append("                                          EmitErrorFn emitError) {")
    out.append("  DictionaryAttr dict = ::vextal::detail::getPropertiesDictionary(attr, emitError);")
    out.append("  if (!dict)")
    out.append("    return failure();")
    for a in attrs:
        out.append(f"  if (failed(convertPropertyField(prop.{a.name}, dict, \"{a.name}\", emitError)))")
        out.append("    return failure();")
    if op.segmented:
        out.append("  return convertSegmentSizesFromDictionary(prop.operandSegmentSizes, dict, emitError);")
    else:
        out.append("  return success();")
    out.append("}")
    out.append("")

    out.append(f"Attribute {cls}::getPropertiesAsAttr(VextalContext *ctx, const Properties &prop) {{")
    out.append("  SmallVector<NamedAttribute, 4> attrs;")
    for a in attrs:
        out.append(f"  appendPropertyField(attrs, ctx, \"{a.name}\", prop.{a.name});")
    if op.segmented:
        out.append("  attrs.push_back(NamedAttribute(StringAttr::get(ctx, kOperandSegmentSizesName),")
        out.append("                                 convertToAttribute(ctx, prop.operandSegmentSizes)));")
    else:
        out.append("  if (attrs.empty())")
        out.append("    return {};")
    out.append("  return DictionaryAttr::get(ctx, attrs);")
    out.append("}")
    out.append("")

    parts = [f"hashPropertyField(prop.{a.name})" for a in attrs]
    if op.segmented:
        parts.append("hashSegmentSizes(prop.operandSegmentSizes)")
    out.append(f"hash_code {cls}::computePropertiesHash(const Properties &prop) {{")
    out.append(f"  return hash_combine({', '.join(parts)});")
    out.append("}")
    out.append("")

    ctx = "ctx" if op.segmented else "/*ctx*/"
    out.append(f"std::optional<Attribute> {cls}::getInherentAttr(VextalContext *{ctx},")
    out.append("                                               const Properties &prop, StringRef name) {")
    for a in attrs:
        out.append(f"  if (name == \"{a.name}\")")
        out.append(f"    return prop.{a.name};")
    if op.segmented:
        out.append("  if (isOperandSegmentSizesName(name))")
        out.append("    return convertToAttribute(ctx, prop.operandSegmentSizes);")
    out.append("  return std::nullopt;")
    out.append("}")
    out.append("")

    out.append(f"void {cls}::setInherentAttr(Properties &prop, StringRef name, Attribute value) {{")
    for a in attrs:
        out.append(f"  if (name == \"{a.name}\")")
        out.append(f"    return setPropertyField(prop.{a.name}, value);")
    if op.segmented:
        out.append("  if (isOperandSegmentSizesName(name))")
        out.append("    return setSegmentSizesFromAttr(prop.operandSegmentSizes, value);")
    out.append("}")
    out.append("")

    out.append(f"void {cls}::populateInherentAttrs(VextalContext *{ctx}, const Properties &prop,")
    out.append("                                 NamedAttrList &attrs) {")
    for a in attrs:
        out.append(f"  appendPropertyField(attrs, \"{a.name}\", prop.{a.name});")
    if op.segmented:
        out.append("  attrs.append(kOperandSegmentSizesName, convertToAttribute(ctx, prop.operandSegmentSizes));")
    out.append("}")
    out.append("")

    error = "emitError" if attrs else "/*emitError*/"
    names = "attrs" if attrs else "/*attrs*/"
    out.append(f"LogicalResult {cls}::verifyInherentAttrs(OperationName /*opName*/, NamedAttrList &{names},")
    out.append(f"                                        EmitErrorFn {error}) {{")
    for a in attrs:
        out.append(f"  if (failed({a.checker.function}(attrs.get(\"{a.name}\"), \"{a.name}\", emitError)))")
        out.append("    return failure();")
    out.append("  return success();")
    out.append("}")


# --- Bytecode ------------------------------------------------------------------------


def _read_call(attr: OpAttribute) -> str:
    """The typed read of a field: a wrong kind fails with the reader's error."""
    form = "readOptionalAttribute" if attr.optional else "readAttribute"
    return f"reader.{form}(prop.{attr.name})"


def _emit_bytecode(op: OpDef, out: list[str]) -> None:
    """Fields in record order; the segment sizes of a segmented op sit at the
    legacy place as a dense i32 array before the sparse form, after the last
    attribute as a sparse array from it on."""
    cls = op.cpp_class
    attrs = op.record_attributes
    legacy = op.legacy_segments_position if op.segmented else None
    sparse_version = "::vextal::bytecode::kVersionSparseSegments"

    out.append(f"void {cls}::writeProperties(DialectBytecodeWriter &writer) {{")
    out.append("  Properties &prop = getProperties();")
    for i, a in enumerate(attrs + [None]):
        if legacy == i:
            out.append(f"  if (writer.getBytecodeVersion() < {sparse_version})")
            out.append("    ::vextal::detail::writeLegacySegmentSizes(writer, getContext(),")
            out.append("                                              prop.operandSegmentSizes);")
        if a is None:
            break
        form = "writeOptionalAttribute" if a.optional else "writeAttribute"
        out.append(f"  writer.{form}(prop.{a.name});")
    if op.segmented:
        out.append(f"  if (writer.getBytecodeVersion() >= {sparse_version})")
        out.append("    writer.writeSparseArray(prop.operandSegmentSizes);")
    out.append("}")
    out.append("")

    out.append(f"LogicalResult {cls}::readProperties(DialectBytecodeReader &reader,")
    out.append("                                     OperationState &state) {")
    out.append("  Properties &prop = state.getOrAddProperties<Properties>();")
    for i, a in enumerate(attrs + [None]):
        if legacy == i:
            out.append(f"  if (reader.getBytecodeVersion() < {sparse_version} &&")
            out.append("      failed(::vextal::detail::readLegacySegmentSizes(reader, prop.operandSegmentSizes)))")
            out.append("    return failure();")
        if a is None:
            break
        out.append(f"  if (failed({_read_call(a)}))")
        out.append("    return failure();")
    if op.segmented:
        out.append(f"  if (reader.getBytecodeVersion() >= {sparse_version})")
        out.append("    return reader.readSparseArray(prop.operandSegmentSizes);")
    out.append("  return success();")
    out.append("}")


# --- Accessors ---------------------------------------------------------------------


def _emit_accessors(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    seg = "getProperties().operandSegmentSizes" if op.segmented else None
    out.append(f"std::pair<unsigned, unsigned> {cls}::getZQDOperandIndexAndLength(unsigned index) {{")
    out.extend(_index_and_length_body(op, op.operands, "getOperation()->getNumOperands()", seg))
    out.append("}")
    out.append("")
    out.append(f"OperandRange {cls}::getZQDOperands(unsigned index) {{")
    out.append("  std::pair<unsigned, unsigned> range = getZQDOperandIndexAndLength(index);")
    out.append("  return ::vextal::detail::getOperandSlice(getOperation(), range.first, range.second);")
    out.append("}")
    for i, group in enumerate(op.operands):
        c = camel(group.name)
        if group.kind != "variadic":
            out.append("")
            out.append(f"Value {cls}::get{c}() {{")
            out.append(f"  OperandRange range = getZQDOperands({i});")
            out.append("  return range.empty() ? Value() : range[0];")
            out.append("}")
        out.append("")
        if group.kind == "single":
            out.append(f"OpOperand &{cls}::get{c}Mutable() {{")
            out.append(f"  return getOperation()->getOpOperand(getZQDOperandIndexAndLength({i}).first);")
            out.append("}")
        else:
            out.append(f"MutableOperandRange {cls}::get{c}Mutable() {{")
            out.append(f"  std::pair<unsigned, unsigned> range = getZQDOperandIndexAndLength({i});")
            if op.segmented:
                out.append("  // Carries the group so that a length change updates the segment sizes.")
                out.append("  MutableOperandRange::OperandSegment segment(")
                out.append(f"      {i}, NamedAttribute(StringAttr::get(getContext(), kOperandSegmentSizesName),")
                out.append("                          convertToAttribute(getContext(), getProperties().operandSegmentSizes)));")
                out.append("  return MutableOperandRange(getOperation(), range.first, range.second, segment);")
            else:
                out.append("  return MutableOperandRange(getOperation(), range.first, range.second);")
            out.append("}")
    out.append("")
    out.append(f"std::pair<unsigned, unsigned> {cls}::getZQDResultIndexAndLength(unsigned index) {{")
    out.extend(_index_and_length_body(op, op.results, "getOperation()->getNumResults()", None))
    out.append("}")
    out.append("")
    out.append(f"ResultRange {cls}::getZQDResults(unsigned index) {{")
    out.append("  std::pair<unsigned, unsigned> range = getZQDResultIndexAndLength(index);")
    out.append("  return ::vextal::detail::getResultSlice(getOperation(), range.first, range.second);")
    out.append("}")
    for i, group in enumerate(op.results):
        if group.kind == "variadic":
            continue
        out.append("")
        out.append(f"Value {cls}::get{camel(group.name)}() {{")
        out.append(f"  ResultRange range = getZQDResults({i});")
        out.append("  return range.empty() ? Value() : Value(range[0]);")
        out.append("}")
    for attr in op.attributes:
        out.append("")
        _value_getter(attr, cls, "", out)
        c = attr.constraint
        if c.unit:
            out.append(f"void {cls}::set{attr.camel}(bool value) {{")
            out.append(f"  getProperties().{attr.name} = value ? UnitAttr::get(getContext()) : UnitAttr();")
            out.append("}")
        elif c.build and c.return_type:
            out.append(f"void {cls}::set{attr.camel}({c.return_type} value) {{")
            out.append(f"  getProperties().{attr.name} = {_subst(c.build, ctx='getContext()', arg='value')};")
            out.append("}")
        if attr.optional:
            out.append(f"{attr.storage} {cls}::remove{attr.camel}Attr() {{")
            out.append(f"  {attr.storage} old = getProperties().{attr.name};")
            out.append(f"  getProperties().{attr.name} = {{}};")
            out.append("  return old;")
            out.append("}")


# --- Builders ------------------------------------------------------------------------


INFER = [
    "  SmallVector<Type, 2> inferredTypes;",
    "  if (failed(inferReturnTypes(state.getContext(), state.location, state.operands,",
    "                              state.attributes.getDictionary(state.getContext()),",
    "                              state.getRawProperties(),",
    "                              RegionRange(ArrayRef<std::unique_ptr<Region>>(state.regions)),",
    "                              inferredTypes)))",
    "    report_fatal_error(\"Failed to infer result type(s).\");",
    "  state.addTypes(inferredTypes);",
]


def _convert_attributes(op: OpDef) -> list[str]:
    if not op.has_properties:
        return []
    return [
        "  if (!attributes.empty()) {",
        "    Properties &props = state.getOrAddProperties<Properties>();",
        "    if (failed(setPropertiesFromAttr(props, state.attributes.getDictionary(state.getContext()),",
        "                                     nullptr)))",
        "      report_fatal_error(\"Property conversion failed.\");",
        "  }",
    ]


def _emit_builders(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    for form in typed_builders(op):
        uses_builder = form.values and any(
            has_value_form(a) and (a.constraint.unit or "$_ctx" in (a.constraint.build or ""))
            for a in op.attributes)
        bparam = "builder" if uses_builder else "/*builder*/"
        params = "".join(", " + p.defn() for p in form.params)
        out.append(f"void {cls}::build(OpBuilder &{bparam}, OperationState &state{params}) {{")
        num_result_params = {"each": len(op.results), "range": 1, "infer": 0}[form.results]
        result_params = form.params[:num_result_params]
        operand_params = form.params[num_result_params:num_result_params + len(op.operands)]
        attr_params = form.params[num_result_params + len(op.operands):]
        for group, p in zip(op.operands, operand_params):
            if group.kind == "optional":
                out.append(f"  if ({p.name})")
                out.append(f"    state.addOperands({p.name});")
            else:
                out.append(f"  state.addOperands({p.name});")
        if op.has_properties:
            out.append("  Properties &props = state.getOrAddProperties<Properties>();")
        if op.segmented:
            sizes = []
            for group, p in zip(op.operands, operand_params):
                if group.kind == "single":
                    sizes.append("1")
                elif group.kind == "optional":
                    sizes.append(f"{p.name} ? 1 : 0")
                else:
                    sizes.append(f"static_cast<int32_t>({p.name}.size())")
            out.append(f"  props.operandSegmentSizes = {{{', '.join(sizes)}}};")
        for attr, p in zip(op.attributes, attr_params):
            if p.type == attr.storage:
                if attr.optional:
                    out.append(f"  if ({p.name})")
                    out.append(f"    props.{attr.name} = {p.name};")
                else:
                    out.append(f"  props.{attr.name} = {p.name};")
            elif attr.constraint.unit:
                out.append(f"  if ({p.name})")
                out.append(f"    props.{attr.name} = UnitAttr::get(builder.getContext());")
            else:
                expr = _subst(attr.constraint.build, ctx="builder.getContext()", arg=p.name)
                out.append(f"  props.{attr.name} = {expr};")
        for _ in op.regions:
            out.append("  (void)state.addRegion();")
        if form.results == "each":
            for group, p in zip(op.results, result_params):
                if group.kind == "optional":
                    out.append(f"  if ({p.name})")
                    out.append(f"    state.addTypes({p.name});")
                else:
                    out.append(f"  state.addTypes({p.name});")
        elif form.results == "range":
            out.append(f"  state.addTypes({result_params[0].name});")
        else:
            out.extend(INFER)
        out.append("}")
        out.append("")

    # Generic builders.
    out.append(f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, TypeRange resultTypes,")
    out.append("                  ValueRange operands, ArrayRef<NamedAttribute> attributes) {")
    out.append("  state.addOperands(operands);")
    out.append("  state.addAttributes(attributes);")
    out.append("  state.addTypes(resultTypes);")
    out.extend(_convert_attributes(op))
    out.append("}")
    out.append("")
    props = "properties" if op.has_properties else "/*properties*/"
    out.append(f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, TypeRange resultTypes,")
    out.append(f"                  ValueRange operands, const Properties &{props},")
    out.append("                  ArrayRef<NamedAttribute> attributes) {")
    out.append("  state.addOperands(operands);")
    if op.has_properties:
        out.append("  state.getOrAddProperties<Properties>() = properties;")
    out.append("  state.addAttributes(attributes);")
    out.append("  state.addTypes(resultTypes);")
    out.append("}")
    if op.infer_result_types:
        out.append("")
        out.append(f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, ValueRange operands,")
        out.append("                  ArrayRef<NamedAttribute> attributes) {")
        out.append("  state.addOperands(operands);")
        out.append("  state.addAttributes(attributes);")
        out.extend(_convert_attributes(op))
        out.extend(INFER)
        out.append("}")
        out.append("")
        out.append(f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, ValueRange operands,")
        out.append(f"                  const Properties &{props}, ArrayRef<NamedAttribute> attributes) {{")
        out.append("  state.addOperands(operands);")
        if op.has_properties:
            out.append("  state.getOrAddProperties<Properties>() = properties;")
        out.append("  state.addAttributes(attributes);")
        out.extend(INFER)
        out.append("}")


# --- Verification ------------------------------------------------------------------------


def _emit_verify(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    out.append(f"LogicalResult {cls}::verifyInvariantsImpl() {{")
    if op.has_properties and op.attributes:
        out.append("  Properties &prop = getProperties();")
    for attr in op.record_attributes:
        if not attr.optional:
            out.append(f"  if (!prop.{attr.name})")
            out.append(f"    return emitOpError(\"requires attribute '{attr.name}'\");")
    for attr in op.attributes:
        out.append(f"  if (failed({attr.checker.function}(getOperation(), prop.{attr.name}, \"{attr.name}\")))")
        out.append("    return failure();")
    for kind, groups, getter in (("operand", op.operands, "getZQDOperands"),
                                 ("result", op.results, "getZQDResults")):
        if not groups:
            continue
        out.append("  {")
        out.append(f"    // One running position over all {kind}s.")
        out.append("    unsigned index = 0;")
        for i, group in enumerate(groups):
            out.append(f"    for (Value value : {getter}({i})) {{")
            out.append(f"      if (failed({group.checker.function}(getOperation(), value.getType(), \"{kind}\", index)))")
            out.append("        return failure();")
            out.append("      ++index;")
            out.append("    }")
        out.append("  }")
    for i, region in enumerate(op.regions):
        out.append(f"  if (getOperation()->getNumRegions() > {i} &&")
        out.append(f"      failed({region.checker.function}(getOperation(), getOperation()->getRegion({i}),")
        out.append(f"                                      \"{region.name}\", {i})))")
        out.append("    return failure();")
    for pred in op.predicates:
        out.append(f"  if (!({_subst(pred.cpp, op='(*this)')}))")
        out.append(f"    return emitOpError({_cpp_string('failed to verify that ' + pred.description)});")
    out.append("  return success();")
    out.append("}")
    out.append("")
    out.append(f"LogicalResult {cls}::verifyInvariants() {{")
    out.append("  if (failed(verifyInvariantsImpl()))")
    out.append("    return failure();")
    out.append("  return verify();" if op.verifier else "  return success();")
    out.append("}")


def emit(desc: Description) -> str:
    out: list[str] = []
    out.append(f"// Generated by tools/opgen from {desc.source_rel}. Do not edit.")
    out.append("")
    for inc in desc.source_includes:
        out.append(f'#include "{inc}"')
    if desc.source_includes:
        out.append("")
    out.append(f"namespace {desc.namespace} {{")
    out.append("")
    out.append("// Constraint checkers, one per constraint, shared by the ops below.")
    for checker in desc.checkers:
        out.append("")
        _emit_checker(checker, out)
    for op in desc.ops:
        out.append("")
        out.append("//" + "=" * 70 + "//")
        out.append(f"// {op.cpp_class} ({op.full_name})")
        out.append("//" + "=" * 70 + "//")
        out.append("")
        _emit_adaptors(op, out)
        out.append("")
        if op.has_properties:
            _emit_properties(op, out)
            out.append("")
            _emit_bytecode(op, out)
            out.append("")
        _emit_accessors(op, out)
        out.append("")
        _emit_builders(op, out)
        out.append("")
        _emit_verify(op, out)
    if desc.dialect_class:
        out.append("")
        out.append(f"void {desc.dialect_class}::registerOperations() {{")
        out.append("  addOperations<" + ", ".join(op.cpp_class for op in desc.ops) + ">();")
        out.append("}")
    out.append("")
    out.append(f"}} // namespace {desc.namespace}")
    return "\n".join(out) + "\n"
