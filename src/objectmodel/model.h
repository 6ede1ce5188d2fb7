// Model: the sizes of the problem's model, its parameters (ModelParamCollection of ModelParam
// snapshots over the model parameter table) and, after DependCheck, which functions depend on
// which variables (DependMatrix) with the problem's type and convexity.
#pragma once

#include <map>
#include <memory>

#include "objectmodel/dependency_matrix.h"
#include "objectmodel/param_objects.h"

// Declares the automation objects through which a client reads the model and its parameters. Model
// is the entry point: it gives the sizes, runs the dependency check and hands out matrices and
// parameters as IDispatch pointers. DependCheck gets its results through a static callback, and
// matrices are kept under an integer key for AllGradDepend, so the check comes first. DependMatrix
// wraps a shared DependencyMatrix, while ModelParamCollection works from a table it loads itself.
AMBREL_OM_INTERFACE(IModel, ClassId::Model);
AMBREL_OM_INTERFACE(IDependMatrix, ClassId::DependMatrix);
AMBREL_OM_INTERFACE(IModelParam, ClassId::ModelParam);
AMBREL_OM_INTERFACE(IModelParamCollection, ClassId::ModelParamCollection);

namespace Ambrel::COMSDK {

class DependMatrix : public CDispatchObject<DependMatrix, IDependMatrix, ClassId::DependMatrix> {
 public:
  AMBREL_OM_COM_MAP(DependMatrix)
  DependMatrix() : m_matrix(std::make_shared<DependencyMatrix>()) {}
  // Takes shared ownership without copying the matrix, so the wrapper shows later changes made to
  // it by other holders. Until this is called, the default matrix made by the constructor stands
  // in, so m_matrix is not null.
  void Attach(std::shared_ptr<DependencyMatrix> matrix) { m_matrix = std::move(matrix); }

  HRESULT get_IsEmpty(int16_t* value);
  HRESULT get_IsSparse(int16_t* value);
  HRESULT get_ArrayOrder(int32_t* value);
  HRESULT get_MajorDim(int32_t* value);
  HRESULT get_MinorDim(int32_t* value);
  HRESULT get_Rows(int32_t* value);
  HRESULT get_Columns(int32_t* value);
  HRESULT get_NumElements(int32_t* value);
  HRESULT get_Element(int32_t index, int32_t* value);
  HRESULT get_MajorStart(int32_t index, int32_t* value);
  HRESULT get_MajorLength(int32_t index, int32_t* value);
  HRESULT get_MinorIndex(int32_t index, int32_t* value);
  HRESULT get_InternalMajorStarts(VARIANT* value);
  HRESULT get_InternalMinorIndices(VARIANT* value);
  HRESULT get_InternalValues(VARIANT* value);
  HRESULT get_Value(int32_t row, int32_t column, int32_t* value);

 private:
  HRESULT Checked(DependencyMatrix::Status status);
  std::shared_ptr<DependencyMatrix> m_matrix;
};

class Model : public CDispatchObject<Model, IModel, ClassId::Model>, public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(Model)
  void FinalRelease();

  HRESULT get_Problem(IDispatch** value);
  HRESULT get_NumVariables(int32_t type, int32_t* value);
  HRESULT get_NumFunctions(int32_t type, int32_t* value);
  HRESULT get_AllGradDepend(int32_t functionType, VARIANT variableType, IDispatch** value);
  HRESULT DependCheck(int16_t transformed, VARIANT checkFor);
  HRESULT get_Params(IDispatch** value);

  // The solve core's dependency callback during DependCheck.
  static int32_t DependencyCallback(SolveContext* context, void* user, intptr_t first, intptr_t second, int32_t code,
                                    void* data);

 private:
  HRESULT SumSizes(const wchar_t* collection, const wchar_t* typeMember, int32_t type, int32_t* value);
  void Store(int32_t key, std::shared_ptr<DependencyMatrix> matrix);
  // The map owns a COM reference to each stored object. Erasing an entry releases that reference
  // but leaves one held by a client valid.
  std::map<int32_t, CComPtr<IDispatch>> m_matrices;
  CComPtr<IDispatch> m_params;
};

class ModelParam : public CParamObject<ModelParam, IModelParam, ClassId::ModelParam> {
 public:
  AMBREL_OM_COM_MAP(ModelParam)
  HRESULT get_Value(double* value);
  HRESULT put_Value(double value);
};

class ModelParamCollection
    : public CDispatchObject<ModelParamCollection, IModelParamCollection, ClassId::ModelParamCollection>,
      public CProblemChild {
 public:
  AMBREL_OM_COM_MAP(ModelParamCollection)
  ModelParamCollection() { m_info.m_params.LoadModelParams(); }
  HRESULT get_Item(VARIANT index, IDispatch** value);
  HRESULT get_Count(int32_t* value);
  // The second underscore belongs to the name _NewEnum, the automation member that For Each loops
  // ask for.
  HRESULT get__NewEnum(IUnknown** value);

 private:
  // Held by value and filled in the constructor, so two collections do not share one CEngineInfo.
  CEngineInfo m_info;  // empty names; the model parameter table
};

}  // namespace Ambrel::COMSDK
