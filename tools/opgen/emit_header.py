"""Emits <name>.h.inc: properties records, adaptors and op classes."""

from __future__ import annotations

from builders import typed_builders
from model import Description, OpAttribute, OpDef, ValueGroup, camel

# Every op with properties implements it, with generated functions.
BYTECODE_TRAIT = "BytecodeOpInterface::Trait"


def _attr_getter_type(attr: OpAttribute) -> str | None:
    """The value form's C++ type, or None when the attribute has none."""
    c = attr.constraint
    if c.unit:
        return "bool"
    if not (c.return_type and c.convert):
        return None
    return f"std::optional<{c.return_type}>" if attr.optional else c.return_type


def _emit_properties(op: OpDef, out: list[str]) -> None:
    out.append(f"/// The properties record of {op.full_name}.")
    out.append(f"struct {op.cpp_class}Properties {{")
    for attr in op.record_attributes:
        out.append(f"  {attr.storage} {attr.name};")
    if op.segmented:
        out.append(f"  std::array<int32_t, {len(op.operands)}> operandSegmentSizes{{}};")
    out.append("")
    out.append(f"  friend bool operator==(const {op.cpp_class}Properties &,")
    out.append(f"                         const {op.cpp_class}Properties &) = default;")
    out.append("};")


def _emit_attr_accessor_decls(op: OpDef, out: list[str], on_op: bool) -> None:
    """Attribute getters; the op class also gets setters."""
    for attr in op.attributes:
        c = attr.camel
        const = "" if on_op else " const"
        out.append(f"  {attr.storage} get{c}Attr(){const} {{ return getProperties().{attr.name}; }}")
        value_type = _attr_getter_type(attr)
        if value_type:
            out.append(f"  {value_type} get{c}(){const};")
        if on_op:
            out.append(f"  void set{c}Attr({attr.storage} attr) {{ getProperties().{attr.name} = attr; }}")
            if attr.constraint.unit:
                out.append(f"  void set{c}(bool value);")
            elif attr.constraint.build and attr.constraint.return_type:
                out.append(f"  void set{c}({attr.constraint.return_type} value);")
            if attr.optional:
                out.append(f"  {attr.storage} remove{c}Attr();")
            out.append(f"  static StringRef get{c}AttrName() {{ return \"{attr.name}\"; }}")


def _emit_adaptor_base(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    base = f"::vextal::detail::OpGenericAdaptorBase<{op.properties_type}>"
    out.append(f"class {cls}GenericAdaptorBase : public {base} {{")
    out.append("public:")
    out.append(f"  using {base}::OpGenericAdaptorBase;")
    out.append("")
    out.append("  /// Start and length of operand group `index` among `numOperands` operands.")
    out.append("  std::pair<unsigned, unsigned> getZQDOperandIndexAndLength(unsigned index,")
    out.append("                                                            unsigned numOperands) const;")
    if op.attributes:
        out.append("")
        _emit_attr_accessor_decls(op, out, on_op=False)
    out.append("};")


def _emit_generic_adaptor(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    base = f"::vextal::OpGenericAdaptor<detail::{cls}GenericAdaptorBase, RangeT>"
    out.append("template <typename RangeT>")
    out.append(f"class {cls}GenericAdaptor : public {base} {{")
    out.append(f"  using Base = {base};")
    out.append("")
    out.append("public:")
    out.append("  using Base::Base;")
    out.append("  using ValueT = typename Base::ValueT;")
    out.append("")
    out.append("  RangeT getZQDOperands(unsigned index) const {")
    out.append("    auto [start, length] = this->getZQDOperandIndexAndLength(index, this->values.size());")
    out.append("    return this->getOperandSlice(start, length);")
    out.append("  }")
    for i, group in enumerate(op.operands):
        name = "get" + camel(group.name)
        if group.kind == "variadic":
            out.append(f"  RangeT {name}() const {{ return getZQDOperands({i}); }}")
        else:
            out.append(f"  ValueT {name}() const {{")
            out.append(f"    auto [start, length] = this->getZQDOperandIndexAndLength({i}, this->values.size());")
            out.append("    return this->getOperandOrNull(start, length);")
            out.append("  }")
    out.append("};")


def _emit_adaptor(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    out.append(f"class {cls}Adaptor : public {cls}GenericAdaptor<ValueRange> {{")
    out.append("public:")
    out.append(f"  using {cls}GenericAdaptor::{cls}GenericAdaptor;")
    out.append(f"  {cls}Adaptor({cls} op);")
    out.append("")
    out.append("  /// Checks the inherent attributes, reporting at `loc`.")
    out.append("  LogicalResult verify(Location loc);")
    out.append("};")


def _builder_decls(op: OpDef) -> list[str]:
    prefix = "static void build(OpBuilder &builder, OperationState &state"
    decls = []
    for form in typed_builders(op):
        params = "".join(", " + p.decl() for p in form.params)
        decls.append(f"{prefix}{params});")
    for user in op.builders:
        decls.append(f"{prefix}, {user});")
    decls.append(f"{prefix}, TypeRange resultTypes, ValueRange operands,")
    decls.append("                  ArrayRef<NamedAttribute> attributes);")
    decls.append(f"{prefix}, TypeRange resultTypes, ValueRange operands,")
    decls.append("                  const Properties &properties, ArrayRef<NamedAttribute> attributes);")
    if op.infer_result_types:
        decls.append(f"{prefix}, ValueRange operands,")
        decls.append("                  ArrayRef<NamedAttribute> attributes);")
        decls.append(f"{prefix}, ValueRange operands,")
        decls.append("                  const Properties &properties, ArrayRef<NamedAttribute> attributes);")
    return decls


def _emit_op_class(op: OpDef, out: list[str]) -> None:
    cls = op.cpp_class
    traits = list(op.traits)
    if op.has_properties and BYTECODE_TRAIT not in traits:
        traits.append(BYTECODE_TRAIT)
    trait_list = ", ".join([cls] + traits)
    if op.summary:
        out.append(f"/// {op.summary}")
    out.append(f"class {cls} : public Op<{trait_list}> {{")
    out.append("public:")
    out.append("  using Op::Op;")
    out.append("  // The traits' own getOperation would make the name ambiguous.")
    out.append("  using OpState::getOperation;")
    if op.has_properties:
        out.append(f"  using Properties = {op.properties_type};")
        out.append("  Properties &getProperties() {")
        out.append("    return *getOperation()->getPropertiesStorage().as<Properties *>();")
        out.append("  }")
    out.append(f"  using Adaptor = {cls}Adaptor;")
    out.append(f"  template <typename RangeT> using GenericAdaptor = {cls}GenericAdaptor<RangeT>;")
    out.append(f"  using FoldAdaptor = {cls}GenericAdaptor<ArrayRef<Attribute>>;")
    out.append("")
    out.append(f"  static StringRef getOperationName() {{ return \"{op.full_name}\"; }}")
    if op.has_properties:
        out.append("  static ArrayRef<StringRef> getAttributeNames() {")
        names = ", ".join(f'"{n}"' for n in op.attribute_names)
        out.append(f"    static const StringRef names[] = {{{names}}};")
        out.append("    return names;")
        out.append("  }")
        out.append("")
        out.append("  // The properties record (see vextal/ir/properties.h for the rules).")
        out.append("  static LogicalResult setPropertiesFromAttr(Properties &prop, Attribute attr,")
        out.append("                                             EmitErrorFn emitError);")
        out.append("  static Attribute getPropertiesAsAttr(VextalContext *ctx, const Properties &prop);")
        out.append("  static hash_code computePropertiesHash(const Properties &prop);")
        out.append("  static std::optional<Attribute> getInherentAttr(VextalContext *ctx,")
        out.append("                                                  const Properties &prop, StringRef name);")
        out.append("  static void setInherentAttr(Properties &prop, StringRef name, Attribute value);")
        out.append("  static void populateInherentAttrs(VextalContext *ctx, const Properties &prop,")
        out.append("                                    NamedAttrList &attrs);")
        out.append("  static LogicalResult verifyInherentAttrs(OperationName opName, NamedAttrList &attrs,")
        out.append("                                           EmitErrorFn emitError);")
        out.append("")
        out.append("  // The record in bytecode (BytecodeOpInterface), fields in wire order.")
        out.append("  void writeProperties(DialectBytecodeWriter &writer);")
        out.append("  static LogicalResult readProperties(DialectBytecodeReader &reader,")
        out.append("                                      OperationState &state);")
    out.append("")
    out.append("  // Operands.")
    out.append("  std::pair<unsigned, unsigned> getZQDOperandIndexAndLength(unsigned index);")
    out.append("  OperandRange getZQDOperands(unsigned index);")
    for i, group in enumerate(op.operands):
        c = camel(group.name)
        if group.kind == "variadic":
            out.append(f"  OperandRange get{c}() {{ return getZQDOperands({i}); }}")
        else:
            out.append(f"  Value get{c}();")
        if group.kind == "single":
            out.append(f"  OpOperand &get{c}Mutable();")
        else:
            out.append(f"  MutableOperandRange get{c}Mutable();")
    out.append("")
    out.append("  // Results.")
    out.append("  std::pair<unsigned, unsigned> getZQDResultIndexAndLength(unsigned index);")
    out.append("  ResultRange getZQDResults(unsigned index);")
    for i, group in enumerate(op.results):
        c = camel(group.name)
        if group.kind == "variadic":
            out.append(f"  ResultRange get{c}() {{ return getZQDResults({i}); }}")
        else:
            out.append(f"  Value get{c}();")
    for i, region in enumerate(op.regions):
        out.append(f"  Region &get{camel(region.name)}() {{ return getOperation()->getRegion({i}); }}")
    if op.attributes:
        out.append("")
        out.append("  // Attributes.")
        _emit_attr_accessor_decls(op, out, on_op=True)
    out.append("")
    out.append("  // Builders.")
    for decl in _builder_decls(op):
        out.append("  " + decl)
    if op.infer_result_types:
        out.append("  static LogicalResult inferReturnTypes(VextalContext *context,")
        out.append("                                        std::optional<Location> location,")
        out.append("                                        ValueRange operands, DictionaryAttr attributes,")
        out.append("                                        OpaqueProperties properties, RegionRange regions,")
        out.append("                                        SmallVectorImpl<Type> &inferredReturnTypes);")
    out.append("")
    out.append("  // Verification.")
    out.append("  LogicalResult verifyInvariantsImpl();")
    out.append("  /// The generated checks, then the op's own verifier.")
    out.append("  LogicalResult verifyInvariants();")
    out.append("  using Op::verifyInvariants;")
    if op.verifier:
        out.append("  LogicalResult verify();")
    if op.region_verifier:
        out.append("  LogicalResult verifyRegions();")
    own = []
    if op.folder:
        own.append("  OpFoldResult fold(FoldAdaptor adaptor);")
    if op.canonicalizer:
        own.append("  static void getCanonicalizationPatterns(RewritePatternSet &results,")
        own.append("                                          VextalContext *context);")
    if op.assembly:
        own.append("  static ParseResult parse(OpAsmParser &parser, OperationState &result);")
        own.append("  void print(OpAsmPrinter &printer);")
    if op.asm_result_names:
        own.append("  void getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn);")
    if own:
        out.append("")
        out.append("  // The op's own hooks.")
        out.extend(own)
    if op.extra_declarations.strip():
        out.append("")
        for line in op.extra_declarations.strip("\n").splitlines():
            out.append(("  " + line) if line.strip() else "")
    out.append("};")


def emit(desc: Description) -> str:
    out: list[str] = []
    out.append(f"// Generated by tools/opgen from {desc.source_rel}. Do not edit.")
    out.append("")
    for inc in ["vextal/bytecode/bytecode_op_interface.h", "vextal/ir/op_adaptor.h",
                "vextal/ir/op_definition.h", "vextal/ir/properties.h"] + desc.header_includes:
        out.append(f'#include "{inc}"')
    out.append("")
    out.append("#include <array>")
    out.append("#include <cstdint>")
    out.append("#include <optional>")
    out.append("#include <utility>")
    out.append("")
    out.append("namespace vextal {")
    out.append("class OpAsmParser;")
    out.append("class OpAsmPrinter;")
    out.append("class RewritePatternSet;")
    out.append("} // namespace vextal")
    out.append("")
    out.append(f"namespace {desc.namespace} {{")
    for op in desc.ops:
        out.append(f"class {op.cpp_class};")
    for op in desc.ops:
        out.append("")
        out.append("//" + "=" * 70 + "//")
        out.append(f"// {op.cpp_class} ({op.full_name})")
        out.append("//" + "=" * 70 + "//")
        out.append("")
        out.append("namespace detail {")
        if op.has_properties:
            _emit_properties(op, out)
            out.append("")
        _emit_adaptor_base(op, out)
        out.append("} // namespace detail")
        out.append("")
        _emit_generic_adaptor(op, out)
        out.append("")
        _emit_adaptor(op, out)
        out.append("")
        _emit_op_class(op, out)
    out.append("")
    out.append(f"}} // namespace {desc.namespace}")
    return "\n".join(out) + "\n"
