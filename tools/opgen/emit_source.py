"""Emits <name>.cpp.inc: checkers and the definitions of the generated members."""

from __future__ import annotations

from builders import TypedBuilder, has_value_form, typed_builders
from emit_header import banner, generated_comment
from model import Checker, Description, OpAttribute, OpDef, ValueGroup, camel

SPARSE_VERSION = "::vextal::bytecode::kVersionSparseSegments"


def _subst(text: str, **names: str) -> str:
    for key, value in names.items():
        text = text.replace(f"$_{key}", value)
    return text


def _cpp_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# --- Checkers ------------------------------------------------------------------


def _type_checker(checker: Checker) -> list[str]:
    f = checker.function
    return [
        f"static LogicalResult {f}(Operation *op, Type type, StringRef valueKind,",
        "                                   unsigned valueIndex) {",
        f"  if (!({_subst(checker.constraint.predicate, self='type')}))",
        "    return op->emitOpError(valueKind)",
        f"           << \" #\" << valueIndex << {_cpp_string(' must be ' + checker.summary + ', but got ')}",
        "           << type;",
        "  return success();",
        "}",
    ]


def _attr_checker(checker: Checker, op_form: bool = True) -> list[str]:
    """Two forms: with the caller's diagnostic, and reporting on an op (the
    verifier's, left out when only unit-attribute bits use the checker)."""
    f = checker.function
    out = [
        f"static LogicalResult {f}(Attribute attr, StringRef attrName, EmitErrorFn emitError) {{",
        f"  if (attr && !({_subst(checker.constraint.predicate, self='attr')}))",
        "    return emitPropertyError(emitError)",
        "           << \"attribute '\" << attrName",
        f"           << {_cpp_string(chr(39) + ' failed to satisfy constraint: ' + checker.summary)};",
        "  return success();",
        "}",
    ]
    if not op_form:
        return out
    return out + [
        f"static LogicalResult {f}(Operation *op, Attribute attr, StringRef attrName) {{",
        f"  return {f}(attr, attrName, [op]() {{ return op->emitOpError(); }});",
        "}",
    ]


def _region_checker(checker: Checker) -> list[str]:
    f = checker.function
    return [
        f"static LogicalResult {f}(Operation *op, [[maybe_unused]] Region &region, StringRef regionName,",
        "                                   unsigned regionIndex) {",
        f"  if (!({_subst(checker.constraint.predicate, self='region')})) {{",
        "    InFlightDiagnostic diag = op->emitOpError(\"region #\");",
        "    diag << regionIndex;",
        "    if (regionName.empty())",
        "      diag << \" \";",
        "    else",
        "      diag << \" ('\" << regionName << \"') \";",
        f"    return diag << {_cpp_string('failed to verify constraint: ' + checker.summary)};",
        "  }",
        "  return success();",
        "}",
    ]


CHECKER_EMITTERS = {"type": _type_checker, "attr": _attr_checker, "region": _region_checker}


# --- Helpers over ops ------------------------------------------------------------


def _index_and_length_body(groups: list[ValueGroup], count_expr: str,
                           segments_expr: str | None) -> list[str]:
    if segments_expr is not None:
        return [f"  return ::vextal::getSegmentIndexAndLength({segments_expr}, index);"]
    if any(g.is_variadic_like for g in groups):
        table = ", ".join("true" if g.is_variadic_like else "false" for g in groups)
        return [
            f"  static constexpr bool isVariadic[] = {{{table}}};",
            f"  return ::vextal::getVariadicGroupIndexAndLength(isVariadic, index, {count_expr});",
        ]
    return ["  return {index, 1};"]


def _segments(op: OpDef) -> str | None:
    return "getProperties().operandSegmentSizes" if op.segmented else None


def _value_getter(attr: OpAttribute, cls: str, const: str) -> list[str]:
    c = attr.constraint
    if attr.as_bit:
        return []  # in the class
    if c.unit:
        return [f"bool {cls}::get{attr.camel}(){const} {{ return static_cast<bool>(get{attr.camel}Attr()); }}"]
    if not (c.return_type and c.convert):
        return []
    ret = f"std::optional<{c.return_type}>" if attr.optional else c.return_type
    empty = "std::nullopt" if attr.optional else "{}"
    return [
        f"{ret} {cls}::get{attr.camel}(){const} {{",
        f"  auto attr = get{attr.camel}Attr();",
        "  if (!attr)",
        f"    return {empty};",
        f"  return {_subst(c.convert, self='attr')};",
        "}",
    ]


def _unused_unless(used: bool, name: str) -> str:
    return name if used else f"/*{name}*/"


# --- Adaptors --------------------------------------------------------------------


def _adaptor_index_and_length(op: OpDef) -> list[str]:
    base = f"detail::{op.cpp_class}GenericAdaptorBase"
    counts = not op.segmented and any(g.is_variadic_like for g in op.operands)
    out = [
        f"std::pair<unsigned, unsigned> {base}::getZQDOperandIndexAndLength(unsigned index,",
        f"                                                  unsigned {_unused_unless(counts, 'numOperands')}) const {{",
    ]
    out += _index_and_length_body(op.operands, "numOperands", _segments(op))
    out.append("}")
    for attr in op.attributes:
        out += _value_getter(attr, base, " const")
    return out


def _adaptor_verify(op: OpDef) -> list[str]:
    cls = op.cpp_class
    required = [a for a in op.record_attributes if not a.optional]
    out = [f"LogicalResult {cls}Adaptor::verify(Location {_unused_unless(bool(required), 'loc')}) {{"]
    if required:
        out.append("  const Properties &prop = getProperties();")
    for attr in required:
        msg = f"'{op.full_name}' op requires attribute '{attr.name}'"
        out += [f"  if (!prop.{attr.name})", f"    return emitError(loc, {_cpp_string(msg)});"]
    for attr in (a for a in required if a.constraint.checks_beyond_storage):
        pred = _subst(attr.constraint.predicate, self="attr")
        msg = (f"'{op.full_name}' op attribute '{attr.name}' failed to satisfy constraint: "
               f"{attr.constraint.summary}")
        out += [f"  if (Attribute attr = prop.{attr.name}; !({pred}))",
                f"    return emitError(loc, {_cpp_string(msg)});"]
    return out + ["  return success();", "}"]


def _adaptors(op: OpDef) -> list[str]:
    cls = op.cpp_class
    return (_adaptor_index_and_length(op)
            + ["", f"{cls}Adaptor::{cls}Adaptor({cls} op) : {cls}GenericAdaptor(op->getOperands(), op) {{}}", ""]
            + _adaptor_verify(op))


# --- Properties --------------------------------------------------------------------


def _set_properties_from_attr(op: OpDef) -> list[str]:
    out = [
        f"LogicalResult {op.cpp_class}::setPropertiesFromAttr(Properties &prop, Attribute attr,",
        "                                          EmitErrorFn emitError) {",
        "  DictionaryAttr dict = ::vextal::detail::getPropertiesDictionary(attr, emitError);",
        "  if (!dict)",
        "    return failure();",
    ]
    for a in op.record_attributes:
        if a.as_bit:
            out += ["  {",
                    f"    bool flag = prop.{a.name};",
                    f"    if (failed(convertPropertyFlag(flag, dict, \"{a.name}\", emitError)))",
                    "      return failure();",
                    f"    prop.{a.name} = flag;",
                    "  }"]
            continue
        out += [f"  if (failed(convertPropertyField(prop.{a.name}, dict, \"{a.name}\", emitError)))",
                "    return failure();"]
    if op.segmented:
        out.append("  return convertSegmentSizesFromDictionary(prop.operandSegmentSizes, dict, emitError);")
    else:
        out.append("  return success();")
    return out + ["}"]


def _append(attr: OpAttribute) -> str:
    return "appendPropertyFlag" if attr.as_bit else "appendPropertyField"


def _get_properties_as_attr(op: OpDef) -> list[str]:
    out = [f"Attribute {op.cpp_class}::getPropertiesAsAttr(VextalContext *ctx, const Properties &prop) {{",
           "  SmallVector<NamedAttribute, 4> attrs;"]
    out += [f"  {_append(a)}(attrs, ctx, \"{a.name}\", prop.{a.name});" for a in op.record_attributes]
    if op.segmented:
        out += ["  attrs.push_back(NamedAttribute(StringAttr::get(ctx, kOperandSegmentSizesName),",
                "                                 convertToAttribute(ctx, prop.operandSegmentSizes)));"]
    else:
        out += ["  if (attrs.empty())", "    return {};"]
    return out + ["  return DictionaryAttr::get(ctx, attrs);", "}"]


def _compute_properties_hash(op: OpDef) -> list[str]:
    parts = [f"hashProperty{'Flag' if a.as_bit else 'Field'}(prop.{a.name})" for a in op.record_attributes]
    if op.segmented:
        parts.append("hashSegmentSizes(prop.operandSegmentSizes)")
    return [f"hash_code {op.cpp_class}::computePropertiesHash(const Properties &prop) {{",
            f"  return hash_combine({', '.join(parts)});",
            "}"]


def _inherent_attr_access(op: OpDef) -> list[str]:
    """getInherentAttr, setInherentAttr and populateInherentAttrs."""
    cls = op.cpp_class
    attrs = op.record_attributes
    ctx = _unused_unless(op.segmented or bool(op.record_bits), "ctx")
    out = [f"std::optional<Attribute> {cls}::getInherentAttr(VextalContext *{ctx},",
           "                                               const Properties &prop, StringRef name) {"]
    for a in attrs:
        value = f"getPropertyFlagAttr(ctx, prop.{a.name})" if a.as_bit else f"prop.{a.name}"
        out += [f"  if (name == \"{a.name}\")", f"    return {value};"]
    if op.segmented:
        out += ["  if (isOperandSegmentSizesName(name))",
                "    return convertToAttribute(ctx, prop.operandSegmentSizes);"]
    out += ["  return std::nullopt;", "}", ""]

    out.append(f"void {cls}::setInherentAttr(Properties &prop, StringRef name, Attribute value) {{")
    for a in attrs:
        if a.as_bit:
            out += [f"  if (name == \"{a.name}\") {{", f"    prop.{a.name} = isa_and_nonnull<UnitAttr>(value);",
                    "    return;", "  }"]
        else:
            out += [f"  if (name == \"{a.name}\")", f"    return setPropertyField(prop.{a.name}, value);"]
    if op.segmented:
        out += ["  if (isOperandSegmentSizesName(name))",
                "    return setSegmentSizesFromAttr(prop.operandSegmentSizes, value);"]
    out += ["}", ""]

    out += [f"void {cls}::populateInherentAttrs(VextalContext *{ctx}, const Properties &prop,",
            "                                 NamedAttrList &attrs) {"]
    out += [f"  appendPropertyFlag(attrs, ctx, \"{a.name}\", prop.{a.name});" if a.as_bit
            else f"  appendPropertyField(attrs, \"{a.name}\", prop.{a.name});" for a in attrs]
    if op.segmented:
        out.append("  attrs.append(kOperandSegmentSizesName, convertToAttribute(ctx, prop.operandSegmentSizes));")
    return out + ["}"]


def _verify_inherent_attrs(op: OpDef) -> list[str]:
    attrs = op.record_attributes
    out = [
        f"LogicalResult {op.cpp_class}::verifyInherentAttrs(OperationName /*opName*/, "
        f"NamedAttrList &{_unused_unless(bool(attrs), 'attrs')},",
        f"                                        EmitErrorFn {_unused_unless(bool(attrs), 'emitError')}) {{",
    ]
    for a in attrs:
        out += [f"  if (failed({a.checker.function}(attrs.get(\"{a.name}\"), \"{a.name}\", emitError)))",
                "    return failure();"]
    return out + ["  return success();", "}"]


def _properties(op: OpDef) -> list[str]:
    return (_set_properties_from_attr(op) + [""] + _get_properties_as_attr(op) + [""]
            + _compute_properties_hash(op) + [""] + _inherent_attr_access(op) + [""]
            + _verify_inherent_attrs(op))


# --- Bytecode ------------------------------------------------------------------------


def _wire_fields(op: OpDef) -> list[OpAttribute | None]:
    """The record's fields in wire order: record order, with None at the
    place of the segment sizes in bytecode before the sparse form."""
    fields: list[OpAttribute | None] = list(op.record_attributes)
    if op.segmented:
        fields.insert(op.legacy_segments_position, None)
    return fields


def _write_properties(op: OpDef) -> list[str]:
    """From the sparse form on, the segment sizes follow the last field."""
    out = [f"void {op.cpp_class}::writeProperties(DialectBytecodeWriter &writer) {{",
           "  Properties &prop = getProperties();"]
    for a in _wire_fields(op):
        if a is None:
            out += [f"  if (writer.getBytecodeVersion() < {SPARSE_VERSION})",
                    "    ::vextal::detail::writeLegacySegmentSizes(writer, getContext(),",
                    "                                              prop.operandSegmentSizes);"]
        else:
            form = "writeOptionalAttribute" if a.optional else "writeAttribute"
            value = f"getPropertyFlagAttr(getContext(), prop.{a.name})" if a.as_bit else f"prop.{a.name}"
            out.append(f"  writer.{form}({value});")
    if op.segmented:
        out += [f"  if (writer.getBytecodeVersion() >= {SPARSE_VERSION})",
                "    writer.writeSparseArray(prop.operandSegmentSizes);"]
    return out + ["}"]


def _read_properties(op: OpDef) -> list[str]:
    """The typed read of each field: a wrong kind fails with the reader's error."""
    out = [f"LogicalResult {op.cpp_class}::readProperties(DialectBytecodeReader &reader,",
           "                                     OperationState &state) {",
           "  Properties &prop = state.getOrAddProperties<Properties>();"]
    for a in _wire_fields(op):
        if a is None:
            out += [f"  if (reader.getBytecodeVersion() < {SPARSE_VERSION} &&",
                    "      failed(::vextal::detail::readLegacySegmentSizes(reader, prop.operandSegmentSizes)))",
                    "    return failure();"]
        else:
            form = "readOptionalAttribute" if a.optional else "readAttribute"
            if a.as_bit:
                out += ["  {", "    UnitAttr flag;", f"    if (failed(reader.{form}(flag)))", "      return failure();",
                        f"    prop.{a.name} = static_cast<bool>(flag);", "  }"]
            else:
                out += [f"  if (failed(reader.{form}(prop.{a.name})))", "    return failure();"]
    if op.segmented:
        out += [f"  if (reader.getBytecodeVersion() >= {SPARSE_VERSION} &&",
                "      failed(reader.readSparseArray(prop.operandSegmentSizes)))",
                "    return failure();"]
    # The text parser refuses what fails an attribute's constraint; so does
    # the reader, or what it reads would print as text that does not parse.
    # (A bit holds nothing but a unit attribute: the typed read checked it.)
    attrs = op.record_handles
    if attrs:
        out.append("  auto emitError = [&] { return reader.emitError(); };")
    for a in attrs:
        out += [f"  if (failed({a.checker.function}(prop.{a.name}, \"{a.name}\", emitError)))",
                "    return failure();"]
    return out + ["  return success();", "}"]


# --- Accessors ---------------------------------------------------------------------


def _operand_accessors(op: OpDef) -> list[str]:
    cls = op.cpp_class
    out = [f"std::pair<unsigned, unsigned> {cls}::getZQDOperandIndexAndLength(unsigned index) {{"]
    out += _index_and_length_body(op.operands, "getOperation()->getNumOperands()", _segments(op))
    out += ["}", "",
            f"OperandRange {cls}::getZQDOperands(unsigned index) {{",
            "  std::pair<unsigned, unsigned> range = getZQDOperandIndexAndLength(index);",
            "  return ::vextal::detail::getOperandSlice(getOperation(), range.first, range.second);",
            "}"]
    for i, group in enumerate(op.operands):
        out += _operand_group_accessors(op, i, group)
    return out


def _operand_group_accessors(op: OpDef, i: int, group: ValueGroup) -> list[str]:
    cls = op.cpp_class
    c = camel(group.name)
    out = []
    if group.kind != "variadic":
        out += ["", f"Value {cls}::get{c}() {{", f"  OperandRange range = getZQDOperands({i});",
                "  return range.empty() ? Value() : range[0];", "}"]
    out.append("")
    if group.kind == "single":
        return out + [f"OpOperand &{cls}::get{c}Mutable() {{",
                      f"  return getOperation()->getOpOperand(getZQDOperandIndexAndLength({i}).first);",
                      "}"]
    out += [f"MutableOperandRange {cls}::get{c}Mutable() {{",
            f"  std::pair<unsigned, unsigned> range = getZQDOperandIndexAndLength({i});"]
    if op.segmented:
        out += ["  // Carries the group so that a length change updates the segment sizes.",
                "  MutableOperandRange::OperandSegment segment(",
                f"      {i}, NamedAttribute(StringAttr::get(getContext(), kOperandSegmentSizesName),",
                "                          convertToAttribute(getContext(), getProperties().operandSegmentSizes)));",
                "  return MutableOperandRange(getOperation(), range.first, range.second, segment);"]
    else:
        out.append("  return MutableOperandRange(getOperation(), range.first, range.second);")
    return out + ["}"]


def _result_accessors(op: OpDef) -> list[str]:
    cls = op.cpp_class
    out = [f"std::pair<unsigned, unsigned> {cls}::getZQDResultIndexAndLength(unsigned index) {{"]
    out += _index_and_length_body(op.results, "getOperation()->getNumResults()", None)
    out += ["}", "",
            f"ResultRange {cls}::getZQDResults(unsigned index) {{",
            "  std::pair<unsigned, unsigned> range = getZQDResultIndexAndLength(index);",
            "  return ::vextal::detail::getResultSlice(getOperation(), range.first, range.second);",
            "}"]
    for i, group in enumerate(op.results):
        if group.kind != "variadic":
            out += ["", f"Value {cls}::get{camel(group.name)}() {{", f"  ResultRange range = getZQDResults({i});",
                    "  return range.empty() ? Value() : Value(range[0]);", "}"]
    return out


def _attribute_accessors(op: OpDef) -> list[str]:
    cls = op.cpp_class
    out = []
    for attr in (a for a in op.attributes if not a.as_bit):
        c = attr.constraint
        out += [""] + _value_getter(attr, cls, "")
        if c.unit:
            out += [f"void {cls}::set{attr.camel}(bool value) {{",
                    f"  getProperties().{attr.name} = value ? UnitAttr::get(getContext()) : UnitAttr();",
                    "}"]
        elif c.build and c.return_type:
            out += [f"void {cls}::set{attr.camel}({c.return_type} value) {{",
                    f"  getProperties().{attr.name} = {_subst(c.build, ctx='getContext()', arg='value')};",
                    "}"]
        if attr.optional:
            out += [f"{attr.storage} {cls}::remove{attr.camel}Attr() {{",
                    f"  {attr.storage} old = getProperties().{attr.name};",
                    f"  getProperties().{attr.name} = {{}};",
                    "  return old;",
                    "}"]
    return out


def _accessors(op: OpDef) -> list[str]:
    return _operand_accessors(op) + [""] + _result_accessors(op) + _attribute_accessors(op)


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


def _add_optional(call: str, name: str, optional: bool) -> list[str]:
    return [f"  if ({name})", f"    {call}({name});"] if optional else [f"  {call}({name});"]


def _segment_size(group: ValueGroup, name: str) -> str:
    if group.kind == "single":
        return "1"
    if group.kind == "optional":
        return f"{name} ? 1 : 0"
    return f"static_cast<int32_t>({name}.size())"


def _store_attribute(attr: OpAttribute, name: str, given_as_handle: bool) -> list[str]:
    if attr.as_bit:
        return [f"  props.{attr.name} = {f'static_cast<bool>({name})' if given_as_handle else name};"]
    if given_as_handle:
        if attr.optional:
            return [f"  if ({name})", f"    props.{attr.name} = {name};"]
        return [f"  props.{attr.name} = {name};"]
    if attr.constraint.unit:
        return [f"  if ({name})", f"    props.{attr.name} = UnitAttr::get(builder.getContext());"]
    return [f"  props.{attr.name} = {_subst(attr.constraint.build, ctx='builder.getContext()', arg=name)};"]


def _typed_builder(op: OpDef, form: TypedBuilder) -> list[str]:
    uses_builder = form.values and any(
        has_value_form(a) and ((a.constraint.unit and not a.as_bit) or "$_ctx" in (a.constraint.build or ""))
        for a in op.attributes)
    params = "".join(", " + p.defn() for p in form.params)
    out = [f"void {op.cpp_class}::build(OpBuilder &{_unused_unless(uses_builder, 'builder')}, "
           f"OperationState &state{params}) {{"]
    num_results = {"each": len(op.results), "range": 1, "infer": 0}[form.results]
    result_params = form.params[:num_results]
    operand_params = form.params[num_results:num_results + len(op.operands)]
    attr_params = form.params[num_results + len(op.operands):]
    for group, p in zip(op.operands, operand_params):
        out += _add_optional("state.addOperands", p.name, group.kind == "optional")
    if op.has_properties:
        out.append("  Properties &props = state.getOrAddProperties<Properties>();")
    if op.segmented:
        sizes = [_segment_size(g, p.name) for g, p in zip(op.operands, operand_params)]
        out.append(f"  props.operandSegmentSizes = {{{', '.join(sizes)}}};")
    for attr, p in zip(op.attributes, attr_params):
        out += _store_attribute(attr, p.name, p.type == attr.storage)
    out += ["  (void)state.addRegion();" for _ in op.regions]
    if form.results == "each":
        for group, p in zip(op.results, result_params):
            out += _add_optional("state.addTypes", p.name, group.kind == "optional")
    elif form.results == "range":
        out.append(f"  state.addTypes({result_params[0].name});")
    else:
        out += INFER
    return out + ["}", ""]


def _generic_builders(op: OpDef) -> list[str]:
    cls = op.cpp_class
    props = _unused_unless(op.has_properties, "properties")
    copy_props = ["  state.getOrAddProperties<Properties>() = properties;"] if op.has_properties else []
    out = [f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, TypeRange resultTypes,",
           "                  ValueRange operands, ArrayRef<NamedAttribute> attributes) {",
           "  state.addOperands(operands);",
           "  state.addAttributes(attributes);",
           "  state.addTypes(resultTypes);",
           *_convert_attributes(op),
           "}",
           "",
           f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, TypeRange resultTypes,",
           f"                  ValueRange operands, const Properties &{props},",
           "                  ArrayRef<NamedAttribute> attributes) {",
           "  state.addOperands(operands);",
           *copy_props,
           "  state.addAttributes(attributes);",
           "  state.addTypes(resultTypes);",
           "}"]
    if not op.infer_result_types:
        return out
    return out + [
        "",
        f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, ValueRange operands,",
        "                  ArrayRef<NamedAttribute> attributes) {",
        "  state.addOperands(operands);",
        "  state.addAttributes(attributes);",
        *_convert_attributes(op),
        *INFER,
        "}",
        "",
        f"void {cls}::build(OpBuilder & /*builder*/, OperationState &state, ValueRange operands,",
        f"                  const Properties &{props}, ArrayRef<NamedAttribute> attributes) {{",
        "  state.addOperands(operands);",
        *copy_props,
        "  state.addAttributes(attributes);",
        *INFER,
        "}",
    ]


def _builders(op: OpDef) -> list[str]:
    out = []
    for form in typed_builders(op):
        out += _typed_builder(op, form)
    return out + _generic_builders(op)


# --- Verification ------------------------------------------------------------------------


def _segment_count_checks(groups: list[ValueGroup]) -> list[str]:
    """The segment sizes give every group its length: a single or optional
    group must still get one value (or at most one), or its accessor would
    hand out a null value."""
    out = []
    for i, group in enumerate(groups):
        if group.kind == "variadic":
            continue
        wrong, wanted = ("!= 1", "1 element") if group.kind == "single" else ("> 1", "0 or 1 element")
        out += [f"  if (std::pair<unsigned, unsigned> group = getZQDOperandIndexAndLength({i}); group.second {wrong})",
                f"    return emitOpError(\"operand group starting at #\") << group.first",
                f"                       << \" requires {wanted}, but found \" << group.second;"]
    return out


def _value_checks(kind: str, groups: list[ValueGroup], getter: str) -> list[str]:
    if not groups:
        return []
    out = ["  {", f"    // One running position over all {kind}s.", "    unsigned index = 0;"]
    for i, group in enumerate(groups):
        out += [f"    for (Value value : {getter}({i})) {{",
                f"      if (failed({group.checker.function}(getOperation(), value.getType(), \"{kind}\", index)))",
                "        return failure();",
                "      ++index;",
                "    }"]
    return out + ["  }"]


def _verify_invariants_impl(op: OpDef) -> list[str]:
    out = [f"LogicalResult {op.cpp_class}::verifyInvariantsImpl() {{"]
    if any(not a.as_bit or not a.optional for a in op.attributes):
        out.append("  Properties &prop = getProperties();")
    for attr in op.record_attributes:
        if not attr.optional:
            out += [f"  if (!prop.{attr.name})", f"    return emitOpError(\"requires attribute '{attr.name}'\");"]
    # A bit holds nothing but a unit attribute: it needs no check.
    for attr in (a for a in op.attributes if not a.as_bit):
        out += [f"  if (failed({attr.checker.function}(getOperation(), prop.{attr.name}, \"{attr.name}\")))",
                "    return failure();"]
    if op.segmented:
        out += _segment_count_checks(op.operands)
    out += _value_checks("operand", op.operands, "getZQDOperands")
    out += _value_checks("result", op.results, "getZQDResults")
    for i, region in enumerate(op.regions):
        out += [f"  if (getOperation()->getNumRegions() > {i} &&",
                f"      failed({region.checker.function}(getOperation(), getOperation()->getRegion({i}),",
                f"                                      \"{region.name}\", {i})))",
                "    return failure();"]
    for pred in op.predicates:
        out += [f"  if (!({_subst(pred.cpp, op='(*this)')}))",
                f"    return emitOpError({_cpp_string('failed to verify that ' + pred.description)});"]
    return out + ["  return success();", "}"]


def _verify(op: OpDef) -> list[str]:
    return _verify_invariants_impl(op) + [
        "",
        f"LogicalResult {op.cpp_class}::verifyInvariants() {{",
        "  if (failed(verifyInvariantsImpl()))",
        "    return failure();",
        "  return verify();" if op.verifier else "  return success();",
        "}",
    ]


# --- The file ------------------------------------------------------------------------------


def _op_section(op: OpDef) -> list[str]:
    out = ["", *banner(op), "", *_adaptors(op), ""]
    if op.has_properties:
        out += _properties(op) + [""] + _write_properties(op) + [""] + _read_properties(op) + [""]
    return out + _accessors(op) + [""] + _builders(op) + [""] + _verify(op)


def _registration(desc: Description) -> list[str]:
    out = []
    if desc.dialect_class:
        classes = ", ".join(op.cpp_class for op in desc.registered_ops)
        out += ["", f"void {desc.dialect_class}::registerOperations() {{", f"  addOperations<{classes}>();", "}"]
    if desc.register_function:
        out += ["", f"void {desc.register_function}(::vextal::Dialect &dialect) {{"]
        out += [f"  RegisteredOperationName::insert<{op.cpp_class}>(dialect);" for op in desc.registered_ops]
        out.append("}")
    return out


def emit(desc: Description) -> str:
    out = [generated_comment(desc), ""]
    out += [f'#include "{inc}"' for inc in desc.source_includes]
    if desc.source_includes:
        out.append("")
    out += [f"namespace {desc.namespace} {{", "", "// Constraint checkers, one per constraint, shared by the ops below."]
    verified = {a.checker.function for op in desc.ops for a in op.attributes if not a.as_bit}
    for checker in desc.checkers:
        if checker.kind == "attr":
            out += [""] + _attr_checker(checker, checker.function in verified)
        else:
            out += [""] + CHECKER_EMITTERS[checker.kind](checker)
    for op in desc.ops:
        out += _op_section(op)
    out += _registration(desc)
    out += ["", f"}} // namespace {desc.namespace}"]
    return "\n".join(out) + "\n"
