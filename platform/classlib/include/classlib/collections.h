// CArray and CList: the growable array and the doubly linked list.
//
// New elements are zero-filled and then default-constructed, so plain
// records start out all zero. Neither container can be copied; use
// Copy/Append or build a new one. An index or position outside the
// container raises EXCEPTION_ARRAY_BOUNDS_EXCEEDED instead of touching
// memory that is not the container's. Needs only <windows.h> and standard
// headers.
#pragma once

#include <windows.h>
#include <cstring>
#include <new>
#include <utility>

namespace classlib_detail {

// Every out-of-range index or null position in these containers ends here: a noncontinuable
// structured exception is raised instead of touching memory. The empty loop guarantees control
// never comes back, as [[noreturn]] promises.
[[noreturn]] inline void BoundsFault() {
    RaiseException(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    for (;;) {
    }
}

// Zeroes the raw bytes first, then default-initialises each element with placement new. A type
// with no constructor of its own keeps those zeros, so a record of ints reads all zero; a class
// constructor still runs on top of them.
template <class T>
inline void ConstructElements(T* p, INT_PTR n) {
    memset(static_cast<void*>(p), 0, static_cast<size_t>(n) * sizeof(T));
    for (INT_PTR i = 0; i < n; ++i) ::new (static_cast<void*>(p + i)) T;
}

// Runs destructors only; the storage stays allocated for the caller to free or reuse.
template <class T>
inline void DestroyElements(T* p, INT_PTR n) {
    for (INT_PTR i = 0; i < n; ++i) p[i].~T();
}

}  // namespace classlib_detail

// An opaque place in a CList; NULL means "none".
struct ClasslibPosition;
// A pointer to an incomplete type: callers can test it against NULL and hand it back, but never
// dereference it. CList casts its node pointers to and from it.
typedef ClasslibPosition* POSITION;

// A contiguous buffer of m_nMaxSize slots, of which only the first m_nSize hold live elements; the
// slots past m_nSize are raw memory.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() noexcept = default;
    ~CArray() { RemoveAll(); }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const noexcept { return m_nSize; }
    INT_PTR GetCount() const noexcept { return m_nSize; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }
    // -1 for an empty array, so a loop "i <= GetUpperBound()" runs zero times.
    INT_PTR GetUpperBound() const noexcept { return m_nSize - 1; }

    // Grows (new elements zeroed) or shrinks to nNewSize. nGrowBy sets how
    // many elements later growth adds at once (-1 keeps the current rule).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        // A negative size faults just as a bad index does.
        if (nNewSize < 0) classlib_detail::BoundsFault();
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        // Size zero frees the buffer entirely rather than keeping its capacity.
        if (nNewSize == 0) {
            RemoveAll();
            return;
        }
        // Capacity only grows here; shrinking keeps the buffer, and FreeExtra is what trims it.
        if (nNewSize > m_nMaxSize) Grow(nNewSize);
        if (nNewSize > m_nSize)
            classlib_detail::ConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
        else
            classlib_detail::DestroyElements(m_pData + nNewSize, m_nSize - nNewSize);
        m_nSize = nNewSize;
    }
    void FreeExtra() {
        if (m_nSize != m_nMaxSize) Reallocate(m_nSize);
    }
    void RemoveAll() {
        classlib_detail::DestroyElements(m_pData, m_nSize);
        ::operator delete(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }

    // Every indexed accessor goes through Check, so only an index in [0, size) reaches memory.
    const TYPE& GetAt(INT_PTR i) const { return m_pData[Check(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_pData[Check(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE e) { m_pData[Check(i)] = e; }
    TYPE& ElementAt(INT_PTR i) { return m_pData[Check(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_pData[Check(i)]; }
    TYPE& operator[](INT_PTR i) { return m_pData[Check(i)]; }
    const TYPE& operator[](INT_PTR i) const { return m_pData[Check(i)]; }
    // Null when the array has never held anything or was emptied; any reallocation invalidates it
    // and every reference taken from the array.
    TYPE* GetData() noexcept { return m_pData; }
    const TYPE* GetData() const noexcept { return m_pData; }

    // An index at or past the size first grows the array to i + 1, zero-constructing the gap. For
    // example, with size 3, SetAtGrow(5, x) gives size 6, with elements 3 and 4 default-made.
    void SetAtGrow(INT_PTR i, ARG_TYPE e) {
        if (i < 0) classlib_detail::BoundsFault();
        if (i >= m_nSize) {
            // If e lives inside this array, growing may move the buffer and leave e dangling, so
            // it is copied out first.
            if (Aliases(e)) {
                TYPE copy(e);
                SetSize(i + 1);
                m_pData[i] = copy;
                return;
            }
            SetSize(i + 1);
        }
        m_pData[i] = e;
    }
    INT_PTR Add(ARG_TYPE e) {
        INT_PTR i = m_nSize;
        SetAtGrow(i, e);
        return i;
    }
    INT_PTR Append(const CArray& src) {
        INT_PTR old = m_nSize;
        // When appending the array to itself, the elements are read from m_pData after SetSize,
        // since a reallocation moves them; elements 0..old-1 land at old..2*old-1.
        if (&src == this) {
            SetSize(old * 2);
            for (INT_PTR i = 0; i < old; ++i) m_pData[old + i] = m_pData[i];
            return old;
        }
        SetSize(old + src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i) m_pData[old + i] = src.m_pData[i];
        return old;
    }
    void Copy(const CArray& src) {
        if (&src == this) return;
        SetSize(src.m_nSize);
        for (INT_PTR i = 0; i < src.m_nSize; ++i) m_pData[i] = src.m_pData[i];
    }

    // Inserts nCount copies before index i (i may be the size, or beyond it:
    // the gap is zero-filled).
    void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR nCount = 1) {
        if (i < 0 || nCount < 0) classlib_detail::BoundsFault();
        if (nCount == 0) return;
        TYPE copy(e);  // e may be one of ours and move below
        INT_PTR old = m_nSize;
        // Past the end there is nothing to shift. For example, with size 2, InsertAt(5, x, 2)
        // gives size 7, with elements 2..4 zeroed and 5 and 6 set to x.
        if (i >= old) {
            SetSize(i + nCount);
        } else {
            SetSize(old + nCount);
            // Walks backwards so that no element is overwritten before it has moved nCount places
            // right.
            for (INT_PTR k = old - 1; k >= i; --k) m_pData[k + nCount] = std::move(m_pData[k]);
        }
        for (INT_PTR k = 0; k < nCount; ++k) m_pData[i + k] = copy;
    }
    void InsertAt(INT_PTR i, const CArray* pNew) {
        if (pNew == nullptr || pNew->m_nSize == 0) return;
        // Inserting the array into itself would read elements while they shift, so a copy is
        // inserted instead.
        if (pNew == this) {
            CArray tmp;
            tmp.Copy(*this);
            InsertAt(i, &tmp);
            return;
        }
        // Opens the gap with nCount copies of the first new element, then overwrites them with the
        // rest in order.
        InsertAt(i, pNew->m_pData[0], pNew->m_nSize);
        for (INT_PTR k = 0; k < pNew->m_nSize; ++k) m_pData[i + k] = pNew->m_pData[k];
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1) {
        if (i < 0 || nCount < 0 || i + nCount > m_nSize) classlib_detail::BoundsFault();
        // Moves the tail down over the removed range; the now-surplus slots at the end are then
        // destroyed.
        for (INT_PTR k = i + nCount; k < m_nSize; ++k) m_pData[k - nCount] = std::move(m_pData[k]);
        classlib_detail::DestroyElements(m_pData + m_nSize - nCount, nCount);
        m_nSize -= nCount;
    }

private:
    INT_PTR Check(INT_PTR i) const {
        if (i < 0 || i >= m_nSize) classlib_detail::BoundsFault();
        return i;
    }
    bool Aliases(const TYPE& e) const noexcept {
        const TYPE* p = &e;
        return m_pData != nullptr && p >= m_pData && p < m_pData + m_nSize;
    }
    // With m_nGrowBy 0, the step is an eighth of the current size, kept between 4 and 1024. For
    // example, with size and capacity 100 the step is 12, so needing 101 slots gives capacity 112,
    // while needing 200 gives exactly 200.
    void Grow(INT_PTR nNeeded) {
        INT_PTR by = m_nGrowBy;
        if (by == 0) {
            by = m_nSize / 8;
            by = by < 4 ? 4 : (by > 1024 ? 1024 : by);
        }
        INT_PTR n = m_nMaxSize + by;
        Reallocate(n > nNeeded ? n : nNeeded);
    }
    void Reallocate(INT_PTR nMax) {
        // Keeps the buffer's byte size within 0x7FFFFFFF; a larger request throws std::bad_alloc
        // before anything changes.
        if (nMax > static_cast<INT_PTR>(0x7FFFFFFF / sizeof(TYPE))) throw std::bad_alloc();
        TYPE* p = nMax ? static_cast<TYPE*>(::operator new(static_cast<size_t>(nMax) * sizeof(TYPE))) : nullptr;
        // Each element is move-constructed into the new buffer and its old copy destroyed, so an
        // owning member is never left held twice.
        for (INT_PTR i = 0; i < m_nSize; ++i) {
            ::new (static_cast<void*>(p + i)) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
        ::operator delete(m_pData);
        m_pData = p;
        m_nMaxSize = nMax;
    }

    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    // 0 selects the automatic rule in Grow; SetSize's nGrowBy argument changes it.
    INT_PTR m_nGrowBy = 0;
};

// Nodes come from a free list carved out of blocks of m_nBlockSize nodes. A removed node returns
// to that free list, and blocks go back to the heap only in RemoveAll, which also runs when the
// count reaches zero.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    // Nodes are allocated nBlockSize at a time and reused; the blocks are
    // freed when the list becomes empty.
    explicit CList(INT_PTR nBlockSize = 10) noexcept : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    ~CList() { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const noexcept { return m_nCount; }
    INT_PTR GetSize() const noexcept { return m_nCount; }
    bool IsEmpty() const noexcept { return m_nCount == 0; }

    TYPE& GetHead() { return NonNull(m_pHead)->data; }
    const TYPE& GetHead() const { return NonNull(m_pHead)->data; }
    TYPE& GetTail() { return NonNull(m_pTail)->data; }
    const TYPE& GetTail() const { return NonNull(m_pTail)->data; }

    // The element is moved out before Unlink, because Unlink destroys the node's copy.
    TYPE RemoveHead() {
        Node* n = NonNull(m_pHead);
        TYPE v(std::move(n->data));
        Unlink(n);
        return v;
    }
    TYPE RemoveTail() {
        Node* n = NonNull(m_pTail);
        TYPE v(std::move(n->data));
        Unlink(n);
        return v;
    }

    POSITION AddHead(ARG_TYPE e) {
        Node* n = NewNode(nullptr, m_pHead, e);
        if (m_pHead) m_pHead->pPrev = n; else m_pTail = n;
        m_pHead = n;
        return Pos(n);
    }
    POSITION AddTail(ARG_TYPE e) {
        Node* n = NewNode(m_pTail, nullptr, e);
        if (m_pTail) m_pTail->pNext = n; else m_pHead = n;
        m_pTail = n;
        return Pos(n);
    }
    void RemoveAll() {
        // Destroys each live element, then frees whole blocks; free nodes hold no element, so
        // nothing is destroyed twice. Every POSITION becomes invalid.
        for (Node* n = m_pHead; n; n = n->pNext) n->data.~TYPE();
        while (m_pBlocks) {
            Block* next = m_pBlocks->pNext;
            ::operator delete(m_pBlocks);
            m_pBlocks = next;
        }
        m_pHead = m_pTail = m_pFree = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const noexcept { return Pos(m_pHead); }
    POSITION GetTailPosition() const noexcept { return Pos(m_pTail); }
    // Returns the element at pos and moves pos to the next (NULL at the end).
    TYPE& GetNext(POSITION& pos) {
        // At faults on a NULL pos, so iteration must stop once pos becomes NULL.
        Node* n = At(pos);
        pos = Pos(n->pNext);
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const {
        Node* n = At(pos);
        pos = Pos(n->pNext);
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos) {
        Node* n = At(pos);
        pos = Pos(n->pPrev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const {
        Node* n = At(pos);
        pos = Pos(n->pPrev);
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return At(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return At(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE e) { At(pos)->data = e; }
    // Positions of other elements stay valid, unless this was the last element, whose removal
    // frees all blocks.
    void RemoveAt(POSITION pos) { Unlink(At(pos)); }

    // A NULL position inserts at the head (before) or tail (after).
    POSITION InsertBefore(POSITION pos, ARG_TYPE e) {
        if (pos == nullptr) return AddHead(e);
        Node* at = At(pos);
        Node* n = NewNode(at->pPrev, at, e);
        if (at->pPrev) at->pPrev->pNext = n; else m_pHead = n;
        at->pPrev = n;
        return Pos(n);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE e) {
        if (pos == nullptr) return AddTail(e);
        Node* at = At(pos);
        Node* n = NewNode(at, at->pNext, e);
        if (at->pNext) at->pNext->pPrev = n; else m_pTail = n;
        at->pNext = n;
        return Pos(n);
    }

    // The position of the element with index nIndex, or NULL.
    POSITION FindIndex(INT_PTR nIndex) const noexcept {
        if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
        // Walks from the head, so the cost grows with nIndex.
        Node* n = m_pHead;
        while (nIndex-- > 0) n = n->pNext;
        return Pos(n);
    }
    // The first element equal to value after startAfter (or from the head).
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        // With a NULL startAfter the search begins at the head, otherwise at the node after it, so
        // passing back each result visits every match in turn. Elements are compared with TYPE's
        // operator==.
        Node* n = startAfter ? At(startAfter)->pNext : m_pHead;
        for (; n; n = n->pNext)
            if (n->data == value) return Pos(n);
        return nullptr;
    }

private:
    // In an unused node, pPrev and data are raw memory, and pNext chains the free list.
    struct Node {
        Node* pNext;
        Node* pPrev;
        TYPE data;
    };
    struct Block {
        Block* pNext;
    };

    static POSITION Pos(Node* n) noexcept { return reinterpret_cast<POSITION>(n); }
    static Node* NonNull(Node* n) {
        if (n == nullptr) classlib_detail::BoundsFault();
        return n;
    }
    static Node* At(POSITION pos) { return NonNull(reinterpret_cast<Node*>(pos)); }

    Node* NewNode(Node* prev, Node* next, ARG_TYPE e) {
        if (m_pFree == nullptr) {
            // A block is a header followed by m_nBlockSize raw nodes.
            const size_t header = (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
            Block* b = static_cast<Block*>(::operator new(header + static_cast<size_t>(m_nBlockSize) * sizeof(Node)));
            b->pNext = m_pBlocks;
            m_pBlocks = b;
            Node* nodes = reinterpret_cast<Node*>(reinterpret_cast<char*>(b) + header);
            // Pushed from last to first, so the free list hands out nodes in address order,
            // nodes[0] first.
            for (INT_PTR i = m_nBlockSize - 1; i >= 0; --i) {
                nodes[i].pNext = m_pFree;
                m_pFree = &nodes[i];
            }
        }
        Node* n = m_pFree;
        Node* nextFree = n->pNext;
        // Build the element before taking the node, so e may be one of ours.
        memset(static_cast<void*>(&n->data), 0, sizeof(TYPE));
        ::new (static_cast<void*>(&n->data)) TYPE(e);
        // The node leaves the free list only after construction has finished, so a throwing copy
        // constructor leaves the list unchanged.
        m_pFree = nextFree;
        n->pPrev = prev;
        n->pNext = next;
        ++m_nCount;
        return n;
    }
    void Unlink(Node* n) {
        if (n->pPrev) n->pPrev->pNext = n->pNext; else m_pHead = n->pNext;
        if (n->pNext) n->pNext->pPrev = n->pPrev; else m_pTail = n->pPrev;
        n->data.~TYPE();
        n->pNext = m_pFree;
        m_pFree = n;
        // Emptying the list releases every block, so a list that was once large holds no memory
        // afterwards.
        if (--m_nCount == 0) RemoveAll();
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Node* m_pFree = nullptr;
    // Every block ever allocated, newest first; only RemoveAll frees them.
    Block* m_pBlocks = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};
