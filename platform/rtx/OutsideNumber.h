#pragma once

#include <QtGlobal>
#include <concepts>
#include <type_traits>

// A number that a page call, a link, a file or a peer's reply gives is checked here before any
// arithmetic on it: an index plus one, a count times a size or a row named by a page can neither
// wrap round nor ask for more than the program allows. Each answer is false when the number is
// refused, and the output is then left as it was.
namespace OutsideNumber {

// Whether `value` lies in [low, high].
template <std::integral T>
[[nodiscard]] constexpr bool Within(T value, std::type_identity_t<T> low,
                                    std::type_identity_t<T> high) {
    return value >= low && value <= high;
}

// a + b, refused when T cannot hold it.
template <std::integral T>
[[nodiscard]] constexpr bool Sum(T a, std::type_identity_t<T> b, T& sum) {
    T result{};
    if (__builtin_add_overflow(a, b, &result))
        return false;
    sum = result;
    return true;
}

// a × b, refused when T cannot hold it.
template <std::integral T>
[[nodiscard]] constexpr bool Product(T a, std::type_identity_t<T> b, T& product) {
    T result{};
    if (__builtin_mul_overflow(a, b, &result))
        return false;
    product = result;
    return true;
}

// An index from 0 into `count` items as the item's position from 1; refused outside 0..count-1.
[[nodiscard]] constexpr bool Position(qint32 index, qint32 count, qint32& position) {
    if (!Within(index, 0, count - 1))
        return false;
    position = index + 1;
    return true;
}

// `count` items of `size` bytes each as a byte count, refused when negative or above `limit`:
// what a reader may allocate for a count a file or a peer declares.
[[nodiscard]] constexpr bool Bytes(qint64 count, qint64 size, qint64 limit, qint64& bytes) {
    qint64 total = 0;
    if (count < 0 || size < 0 || !Product(count, size, total) || total > limit)
        return false;
    bytes = total;
    return true;
}

}  // namespace OutsideNumber
