# BM3: BM2 plus A = K / K * K + K - K; check: the counter and A, both N
def main():
    k = 0
    a = 0
    while True:
        k = k + 1
        a = k / k * k + k - k
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))


main()
