-- Fast Casual: build-your-own bowls, wraps and salads with fresh ingredients.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000002', $doc$
{
  "categories": [
    {"key": "bowls", "name": "Bowls", "description": "Grain or greens, protein and toppings", "icon": "salad", "color": "#2A9D8F"},
    {"key": "wraps", "name": "Wraps & Burritos", "description": "Rolled to order in warm tortillas", "icon": "sandwich", "color": "#E9C46A"},
    {"key": "salads", "name": "Salads", "description": "Crisp greens and house dressings", "icon": "leaf", "color": "#8AB17D"},
    {"key": "sides", "name": "Sides", "description": "Small plates to share", "icon": "carrot", "color": "#F4A261"},
    {"key": "drinks", "name": "Drinks", "description": "Agua fresca, lemonade and kombucha", "icon": "citrus", "color": "#E76F51"}
  ],
  "modifier_groups": [
    {"key": "protein", "name": "Protein", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Grilled Chicken", 0, true], ["Carne Asada", 2.00], ["Chipotle Tofu", 0], ["Seared Salmon", 3.50], ["Falafel", 0]]},
    {"key": "base", "name": "Base", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Cilantro-Lime Rice", 0, true], ["Brown Rice", 0], ["Quinoa", 0.75], ["Mixed Greens", 0]]},
    {"key": "toppings", "name": "Toppings", "description": "Choose up to five", "selection_type": "multiple", "required": false, "min": 0, "max": 5,
     "options": [["Black Beans", 0], ["Pico de Gallo", 0], ["Roasted Corn", 0], ["Pickled Onions", 0], ["Cotija Cheese", 0.50], ["Guacamole", 1.75], ["Sour Cream", 0.50], ["Jalapeños", 0]]},
    {"key": "dressing", "name": "Dressing", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Lemon Tahini", 0, true], ["Chipotle Ranch", 0], ["Balsamic Vinaigrette", 0], ["Green Goddess", 0]]},
    {"key": "drink_size", "name": "Size", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Regular", 0, true], ["Large", 1.00]]}
  ],
  "items": [
    ["bowls", "Signature Burrito Bowl", "Your protein over rice with beans, salsa and toppings", 10.95, "B", ["protein", "base", "toppings"]],
    ["bowls", "Mediterranean Bowl", "Quinoa, hummus, cucumber, tomato, feta and lemon tahini", 11.50, "R", ["protein", "toppings", "dressing"]],
    ["bowls", "Korean BBQ Bowl", "Gochujang-glazed protein, kimchi, sesame greens and rice", 11.95, "S", ["protein", "base", "toppings"]],
    ["bowls", "Harvest Bowl", "Roasted sweet potato, kale, apples, goat cheese and pecans", 11.25, "", ["protein", "dressing"]],
    ["bowls", "Poke Bowl", "Marinated ahi tuna, edamame, avocado, seaweed salad and rice", 13.95, "R", ["base", "toppings"]],
    ["wraps", "Classic Burrito", "Flour tortilla with rice, beans, salsa and your protein", 10.50, "B", ["protein", "toppings"]],
    ["wraps", "Chicken Caesar Wrap", "Romaine, parmesan, croutons and Caesar dressing", 9.75, "", []],
    ["wraps", "Spicy Falafel Wrap", "Falafel, harissa, cucumber, tomato and tahini", 9.50, "S", ["toppings"]],
    ["wraps", "Quesadilla", "Melted jack cheese, peppers and onions, with salsa", 8.95, "", ["protein"]],
    ["salads", "Southwest Salad", "Romaine, corn, black beans, tortilla strips and chipotle ranch", 10.25, "", ["protein", "toppings", "dressing"]],
    ["salads", "Greek Salad", "Cucumber, tomato, olives, red onion and feta", 9.75, "", ["protein", "dressing"]],
    ["salads", "Kale Caesar", "Tuscan kale, parmesan, garlic crumbs and lemon", 9.50, "R", ["protein"]],
    ["sides", "Chips & Guacamole", "House-made tortilla chips and fresh guacamole", 4.95, "B", []],
    ["sides", "Chips & Salsa", "Roasted tomato salsa", 3.25, "", []],
    ["sides", "Street Corn", "Grilled corn, lime crema, cotija and chili", 4.25, "S", []],
    ["sides", "Cup of Black Bean Soup", "Slow-simmered with cumin and lime", 4.50, "", []],
    ["drinks", "Agua Fresca", "Watermelon or hibiscus, made daily", 3.50, "R", ["drink_size"]],
    ["drinks", "Fresh Lemonade", "Squeezed in house", 3.25, "", ["drink_size"]],
    ["drinks", "Ginger Kombucha", "Local, lightly sparkling", 4.50, "", []],
    ["drinks", "Sparkling Water", "Lime or grapefruit", 2.25, "", []]
  ],
  "tables": [
    {"section": "Main Floor", "shape": "square", "capacity": 4, "numbers": ["1", "2", "3", "4", "5", "6"]},
    {"section": "Main Floor", "shape": "rectangle", "capacity": 8, "numbers": ["7"]},
    {"section": "Patio", "shape": "round", "capacity": 2, "numbers": ["P1", "P2", "P3", "P4"]}
  ]
}
$doc$);
