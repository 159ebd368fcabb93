# BM4: BM2 plus A = K / 2 * 3 + 4 - 5; check: the counter N and A = 1.5 N - 1
def main():
    k = 0
    a = 0
    while True:
        k = k + 1
        a = k / 2 * 3 + 4 - 5
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))


main()
