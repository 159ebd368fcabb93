# BM7: BM6 storing M(L) = A in the inner loop
# check: the counter N, A and M(5), both 1.5 N - 1
def sub():
    return


def main():
    k = 0
    a = 0
    m = [0] * 6
    while True:
        k = k + 1
        a = k / 2 * 3 + 4 - 5
        sub()
        for l in range(1, 6):
            m[l] = a
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))
    print("CHECK", repr(m[5]))


main()
