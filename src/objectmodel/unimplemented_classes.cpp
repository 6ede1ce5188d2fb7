// Classes the type library declares and this system does not provide: every member of a
// Distribution, a DoubleMatrix and a Cons_RelBuffer answers E_NOTIMPL and does nothing else.
#include "objectmodel/om_object.h"

// Each interface is bound to the ClassId that its class and its description name again further
// down, so the id has to agree in all of these places.
AMBREL_OM_INTERFACE(IDistribution, ClassId::Distribution);
AMBREL_OM_INTERFACE(IDoubleMatrix, ClassId::DoubleMatrix);
AMBREL_OM_INTERFACE(ICons_RelBuffer, ClassId::Cons_RelBuffer);

namespace Ambrel::COMSDK {

namespace {

using ole::atl::NotImplemented;

// The class passes itself to its base as a template argument and adds only the COM map. What a
// caller can reach is therefore set by the member table, not by methods written here.
class Distribution : public CDispatchObject<Distribution, IDistribution, ClassId::Distribution> {
 public:
  AMBREL_OM_COM_MAP(Distribution)
};
// Like Distribution, it has no state of its own; a new member would need a row in
// kDoubleMatrixMembers.
class DoubleMatrix : public CDispatchObject<DoubleMatrix, IDoubleMatrix, ClassId::DoubleMatrix> {
 public:
  AMBREL_OM_COM_MAP(DoubleMatrix)
};
// Its collection members, Item and _NewEnum, exist only as rows of kConsRelMembers, so the class
// holds no elements.
class Cons_RelBuffer : public CDispatchObject<Cons_RelBuffer, ICons_RelBuffer, ClassId::Cons_RelBuffer> {
 public:
  AMBREL_OM_COM_MAP(Cons_RelBuffer)
};

// Each row gives the dispatch id, the name, the kind of call and the result type. A property that
// can be read and written takes two rows with one id: DistType is 3 for the get with VT_I4 and 3
// again for the put with VT_EMPTY, since a put returns nothing. Name has a get row only and is
// read-only. Programs bound early keep the ids in their compiled code, so a number must not change
// once it is in use.
const OleMemberDesc kDistributionMembers[] = {
    NotImplemented(1, L"Init", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(2, L"Problem", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(3, L"DistType", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(3, L"DistType", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(4, L"Name", INVOKE_PROPERTYGET, VT_BSTR),
    NotImplemented(5, L"NumParams", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(5, L"NumParams", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(6, L"NumControlParams", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(7, L"Params", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(8, L"ControlParams", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(9, L"Mean", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(10, L"Variance", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(11, L"Skewness", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(12, L"Kurtosis", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(13, L"Mode", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(14, L"Median", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(15, L"Size", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(15, L"Size", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(16, L"Sample", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(17, L"IndepTest", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(18, L"FitStatistic", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(19, L"FitTest", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(20, L"FitLimit", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(21, L"SigLevel", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(22, L"FitSuccess", INVOKE_PROPERTYGET, VT_BOOL),
    NotImplemented(23, L"PDF", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(24, L"CDF", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(25, L"CDFInv", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(26, L"InitSample", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(27, L"Fit", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(28, L"AutoFit", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(29, L"LowerBound", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(30, L"UpperBound", INVOKE_PROPERTYGET, VT_R8),
};
// Value carries id 0, which Automation reserves for the default member, the one meant when a
// program names the object without a member. Its two rows stand between ids 20 and 21, so the
// table is not sorted by id and a new row needs a number not yet used, not simply the last one
// plus one.
const OleMemberDesc kDoubleMatrixMembers[] = {
    NotImplemented(1, L"Create", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(2, L"InitDense", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(3, L"InitSparse", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(4, L"Destroy", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(5, L"Clear", INVOKE_FUNC, VT_EMPTY),
    NotImplemented(6, L"IsEmpty", INVOKE_PROPERTYGET, VT_BOOL),
    NotImplemented(7, L"IsSparse", INVOKE_PROPERTYGET, VT_BOOL),
    NotImplemented(8, L"ArrayOrder", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(8, L"ArrayOrder", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(9, L"MajorDim", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(10, L"MinorDim", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(11, L"Rows", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(12, L"Columns", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(13, L"NumElements", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(14, L"Element", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(15, L"MajorStart", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(16, L"MajorLength", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(17, L"MinorIndex", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(18, L"InternalMajorStarts", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(19, L"InternalMinorIndices", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(20, L"InternalValues", INVOKE_PROPERTYGET, VT_DISPATCH),
    NotImplemented(0, L"Value", INVOKE_PROPERTYGET, VT_R8),
    NotImplemented(0, L"Value", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(21, L"IsPSD", INVOKE_PROPERTYGET, VT_BOOL),
    NotImplemented(22, L"MakePSD", INVOKE_FUNC, VT_EMPTY),
};
// Id 0 makes Item the default member, and -4 is the id Automation reserves for the enumerator that
// a For Each loop asks for. Both numbers are fixed by that convention, while Array's 1 is the
// table's own choice.
const OleMemberDesc kConsRelMembers[] = {
    NotImplemented(0, L"Item", INVOKE_PROPERTYGET, VT_I4),
    NotImplemented(0, L"Item", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(1, L"Array", INVOKE_PROPERTYGET, VT_VARIANT),
    NotImplemented(1, L"Array", INVOKE_PROPERTYPUT, VT_EMPTY),
    NotImplemented(-4, L"_NewEnum", INVOKE_PROPERTYGET, VT_UNKNOWN),
};
// The descriptions have static storage, as the type library copies them but goes on using the
// member tables they refer to.
const OleTypeDesc kDistribution = AMBREL_OM_INTERFACE_DESC(ClassId::Distribution, kDistributionMembers, nullptr);
const OleTypeDesc kDoubleMatrix = AMBREL_OM_INTERFACE_DESC(ClassId::DoubleMatrix, kDoubleMatrixMembers, nullptr);
const OleTypeDesc kConsRel = AMBREL_OM_INTERFACE_DESC(ClassId::Cons_RelBuffer, kConsRelMembers, nullptr);

}  // namespace

// Each line joins a C++ class to its description, so it can stand only after both are defined.
AMBREL_OM_CLASS(Distribution, kDistribution)
AMBREL_OM_CLASS(DoubleMatrix, kDoubleMatrix)
AMBREL_OM_CLASS(Cons_RelBuffer, kConsRel)

}  // namespace Ambrel::COMSDK
