# BM5: BM4 plus a GOSUB to a bare RETURN (a call of an empty function)
# check: the counter N and A = 1.5 N - 1
def sub():
    return


def main():
    k = 0
    a = 0
    while True:
        k = k + 1
        a = k / 2 * 3 + 4 - 5
        sub()
        if k < @N@:
            continue
        break
    print("CHECK", k)
    print("CHECK", repr(a))


main()
