/* The search layer's calculator. Typed text is parsed by jsep and only arithmetic is evaluated:
 * numbers, parentheses, unary + and -, the binary operators + - * / % ** and the members of Math
 * (constants, and calls of its functions with arithmetic arguments). Anything else (names, strings,
 * property access outside Math, assignments, other calls) is not a value. Nothing is ever run as
 * script. */

Fn.calc = {};

Fn.calc.BINARY = {
    '+': function (a, b) { return a + b; },
    '-': function (a, b) { return a - b; },
    '*': function (a, b) { return a * b; },
    '/': function (a, b) { return a / b; },
    '%': function (a, b) { return a % b; },
    '**': function (a, b) { return a ** b; }
};

// The value of a parsed node; throws for anything outside the arithmetic above.
Fn.calc.node = function (n) {
    if (!n || typeof n !== 'object') throw new TypeError('not a value');
    switch (n.type) {
        case 'Literal':
            if (typeof n.value !== 'number') throw new TypeError('not a number');
            return n.value;
        case 'UnaryExpression':
            if (n.operator === '-') return -Fn.calc.node(n.argument);
            if (n.operator === '+') return +Fn.calc.node(n.argument);
            throw new TypeError('operator ' + n.operator);
        case 'BinaryExpression':
            if (!Object.prototype.hasOwnProperty.call(Fn.calc.BINARY, n.operator)) throw new TypeError('operator ' + n.operator);
            return Fn.calc.BINARY[n.operator](Fn.calc.node(n.left), Fn.calc.node(n.right));
        case 'MemberExpression': {
            var v = Math[Fn.calc.mathName(n)];
            if (typeof v !== 'number') throw new TypeError('not a number');
            return v;
        }
        case 'CallExpression': {
            var f = Math[Fn.calc.mathName(n.callee)];
            if (typeof f !== 'function') throw new TypeError('not a function');
            var args = (n.arguments || []).map(Fn.calc.node);
            return f.apply(Math, args);
        }
        default:
            throw new TypeError('not arithmetic');
    }
};

// The name in "Math.name" when it is one of Math's own members; throws otherwise.
Fn.calc.mathName = function (n) {
    if (!n || n.type !== 'MemberExpression' || n.computed || !n.object || n.object.type !== 'Identifier' ||
        n.object.name !== 'Math' || !n.property || n.property.type !== 'Identifier' ||
        !Object.prototype.hasOwnProperty.call(Math, n.property.name)) {
        throw new TypeError('not a member of Math');
    }
    return n.property.name;
};

// The number a text stands for; throws when it is not arithmetic.
Fn.calc.value = function (text) {
    if (typeof window.jsep !== 'function') throw new TypeError('no expression parser');
    var v = Fn.calc.node(window.jsep(String(text)));
    if (typeof v !== 'number') throw new TypeError('not a number');
    return v;
};

// The tool's function: the value, or "" when the text is not arithmetic.
Fn.calc.tool = function (mode, text) {
    try {
        return Fn.calc.value(text);
    } catch (e) {
        return '';
    }
};
