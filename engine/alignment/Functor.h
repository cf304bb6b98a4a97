// Callable objects that bind an object and one of its member functions.
//
// IFunctor<R, A> is what the searches call: Call(argument) returns the bound member's result for
// the bound object. The member may be virtual, in which case the most derived override runs.
// Functors are not reference counted: their owner (usually an optimiser, on its stack) destroys
// them, and the bound object must outlive them.
#pragma once

namespace Vantor {

template <class R, class A>
class IFunctor {
public:
    virtual ~IFunctor() = default;
    virtual R Call(A argument) = 0;
};

template <class R, class A, class T>
class CFunctor : public IFunctor<R, A> {
public:
    using Member = R (T::*)(A);

    CFunctor(T* object, Member member) : m_object(object), m_member(member) {}

    R Call(A argument) override { return (m_object->*m_member)(argument); }

private:
    T* m_object;
    Member m_member;
};

// The same for member functions without a result.
template <class A, class T>
class CFunctorNoRet : public IFunctor<void, A> {
public:
    using Member = void (T::*)(A);

    CFunctorNoRet(T* object, Member member) : m_object(object), m_member(member) {}

    void Call(A argument) override { (m_object->*m_member)(argument); }

private:
    T* m_object;
    Member m_member;
};

} // namespace Vantor
