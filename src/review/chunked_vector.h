#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// A sequence kept in blocks of a fixed number of elements. Growing adds a block and never
// moves what is held, so a million elements take their own size and at most one block more,
// not the twice the size and the copy of a vector's regrowth. The first block starts small and
// doubles up to the block size, so a small sequence stays small. Elements are reached by
// index in constant time; T must be default-constructible and assignable.
template <class T, size_t kBlockShift = 15>
class CChunkedVector {
public:
    static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

    template <class TOwner, class TValue>
    class CIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<TValue>;
        using difference_type = std::ptrdiff_t;
        using pointer = TValue*;
        using reference = TValue&;

        CIterator() = default;
        CIterator(TOwner* pOwner, size_t i) : m_pOwner(pOwner), m_n(i) {}

        reference operator*() const { return (*m_pOwner)[m_n]; }
        pointer operator->() const { return &(*m_pOwner)[m_n]; }
        reference operator[](difference_type n) const {
            return (*m_pOwner)[m_n + static_cast<size_t>(n)];
        }
        CIterator& operator++() {
            ++m_n;
            return *this;
        }
        CIterator operator++(int) {
            CIterator it = *this;
            ++m_n;
            return it;
        }
        CIterator& operator--() {
            --m_n;
            return *this;
        }
        CIterator operator--(int) {
            CIterator it = *this;
            --m_n;
            return it;
        }
        CIterator& operator+=(difference_type n) {
            m_n += static_cast<size_t>(n);
            return *this;
        }
        CIterator& operator-=(difference_type n) {
            m_n -= static_cast<size_t>(n);
            return *this;
        }
        friend CIterator operator+(CIterator it, difference_type n) { return it += n; }
        friend CIterator operator+(difference_type n, CIterator it) { return it += n; }
        friend CIterator operator-(CIterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const CIterator& a, const CIterator& b) {
            return static_cast<difference_type>(a.m_n) - static_cast<difference_type>(b.m_n);
        }
        friend bool operator==(const CIterator& a, const CIterator& b) { return a.m_n == b.m_n; }
        friend auto operator<=>(const CIterator& a, const CIterator& b) { return a.m_n <=> b.m_n; }

    private:
        TOwner* m_pOwner = nullptr;
        size_t m_n = 0;
    };
    using iterator = CIterator<CChunkedVector, T>;
    using const_iterator = CIterator<const CChunkedVector, const T>;

    CChunkedVector() = default;
    CChunkedVector(const CChunkedVector& other) { *this = other; }
    CChunkedVector(CChunkedVector&& other) noexcept { *this = std::move(other); }
    CChunkedVector& operator=(const CChunkedVector& other) {
        if (this == &other)
            return *this;
        clear();
        for (size_t i = 0; i < other.m_vecBlocks.size(); ++i) {
            const size_t nCapacity = i == 0 ? other.m_nFirstCapacity : kBlockSize;
            auto pBlock = std::make_unique<T[]>(nCapacity);
            std::copy_n(other.m_vecBlocks[i].get(), nCapacity, pBlock.get());
            m_vecBlocks.push_back(std::move(pBlock));
        }
        m_nFirstCapacity = other.m_nFirstCapacity;
        m_nSize = other.m_nSize;
        return *this;
    }
    CChunkedVector& operator=(CChunkedVector&& other) noexcept {
        m_vecBlocks = std::move(other.m_vecBlocks);
        m_nFirstCapacity = std::exchange(other.m_nFirstCapacity, 0);
        m_nSize = std::exchange(other.m_nSize, 0);
        other.m_vecBlocks.clear();
        return *this;
    }

    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    T& operator[](size_t i) { return m_vecBlocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
    const T& operator[](size_t i) const {
        return m_vecBlocks[i >> kBlockShift][i & (kBlockSize - 1)];
    }
    T& back() { return (*this)[m_nSize - 1]; }
    const T& back() const { return (*this)[m_nSize - 1]; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_nSize); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_nSize); }

    // A new element, value-initialized, at the end.
    T& emplace_back() {
        if (m_nSize == GetCapacity())
            Grow();
        T& item = (*this)[m_nSize++];
        item = T();
        return item;
    }
    void push_back(T value) { emplace_back() = std::move(value); }

    // Shorter: the elements past n dropped and the blocks no longer needed freed. Longer:
    // copies of value appended.
    void resize(size_t n, const T& value = T()) {
        while (m_nSize < n)
            emplace_back() = value;
        if (n >= m_nSize)
            return;
        m_nSize = n;
        const size_t nBlocks = n == 0 ? 0 : ((n - 1) >> kBlockShift) + 1;
        if (nBlocks < m_vecBlocks.size())
            m_vecBlocks.resize(nBlocks);
        if (m_vecBlocks.empty())
            m_nFirstCapacity = 0;
    }
    void clear() {
        m_vecBlocks.clear();
        m_nFirstCapacity = 0;
        m_nSize = 0;
    }

private:
    static constexpr size_t kFirstCapacity = std::min<size_t>(16, kBlockSize);

    size_t GetCapacity() const {
        return m_vecBlocks.size() <= 1 ? m_nFirstCapacity : m_vecBlocks.size() << kBlockShift;
    }
    void Grow() {
        if (m_vecBlocks.empty()) {
            m_vecBlocks.push_back(std::make_unique<T[]>(kFirstCapacity));
            m_nFirstCapacity = kFirstCapacity;
            return;
        }
        if (m_nFirstCapacity < kBlockSize) {
            // Only the first block is ever regrown, up to the block size.
            const size_t nCapacity = std::min(kBlockSize, m_nFirstCapacity * 2);
            auto pBlock = std::make_unique<T[]>(nCapacity);
            std::move(m_vecBlocks[0].get(), m_vecBlocks[0].get() + m_nSize, pBlock.get());
            m_vecBlocks[0] = std::move(pBlock);
            m_nFirstCapacity = nCapacity;
            return;
        }
        m_vecBlocks.push_back(std::make_unique<T[]>(kBlockSize));
    }

    std::vector<std::unique_ptr<T[]>> m_vecBlocks;
    size_t m_nFirstCapacity = 0;  // the first block's elements; the others hold kBlockSize
    size_t m_nSize = 0;
};

}  // namespace corvane
