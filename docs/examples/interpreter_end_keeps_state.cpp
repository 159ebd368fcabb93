// A program that ends with END, and a host that reads what it computed.
#include <cstdint>
#include <iostream>

#include <ybasic/interpreter.h>

int main() {
    ybasic::interpreter basic;
    basic.set_keep_state_on_end(true);  // END and STOP keep the variables
    basic.load_text("DIM SQUARES%(5)\nFOR I% = 1 TO 5\nSQUARES%(I%) = I% * I%\nNEXT I%\nTOTAL = 55\nEND\n");
    const ybasic::outcome result = basic.run();
    std::cout << result.message() << ": TOTAL = " << basic.get<float>("TOTAL").value_or(-1)
              << ", SQUARES%(4) = " << basic.get<std::int32_t>("SQUARES%(4)").value_or(-1) << '\n';
}
