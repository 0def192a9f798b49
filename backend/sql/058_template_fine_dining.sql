-- Fine Dining: tasting menus, seasonal à la carte courses and wine pairings.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000008', $doc$
{
  "categories": [
    {"key": "tasting", "name": "Tasting Menus", "description": "Served to the whole table", "icon": "chef-hat", "color": "#1D3557"},
    {"key": "first", "name": "First Courses", "description": "Seasonal and delicate", "icon": "sprout", "color": "#52796F"},
    {"key": "mains", "name": "Main Courses", "description": "From our farms and fishermen", "icon": "utensils-crossed", "color": "#6D597A"},
    {"key": "cheese", "name": "Cheese & Desserts", "description": "From the trolley and the pastry kitchen", "icon": "dessert", "color": "#B56576"},
    {"key": "wine", "name": "Wine & Champagne", "description": "Selected by our sommelier", "icon": "wine", "color": "#641220"}
  ],
  "modifier_groups": [
    {"key": "pairing", "name": "Wine Pairing", "selection_type": "single", "required": false, "min": 0, "max": 1,
     "options": [["Classic Pairing", 95.00], ["Prestige Pairing", 195.00], ["Non-Alcoholic Pairing", 65.00]]},
    {"key": "supplements", "name": "Supplements", "selection_type": "multiple", "required": false, "min": 0, "max": 3,
     "options": [["Shaved Périgord Truffle", 45.00], ["Oscietra Caviar (10 g)", 60.00], ["Cheese Course", 28.00]]},
    {"key": "cooking", "name": "Cooking", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Rare", 0], ["Medium Rare", 0, true], ["Medium", 0]]},
    {"key": "dietary", "name": "Dietary Requirements", "selection_type": "multiple", "required": false, "min": 0, "max": 4,
     "options": [["Vegetarian", 0], ["No Shellfish", 0], ["Gluten Free", 0], ["No Dairy", 0]]}
  ],
  "items": [
    ["tasting", "Seven-Course Tasting Menu", "The chef's journey through the season", 185.00, "BR", ["pairing", "supplements", "dietary"]],
    ["tasting", "Five-Course Garden Menu", "A vegetarian tasting of the kitchen garden", 145.00, "", ["pairing", "dietary"]],
    ["first", "Hokkaido Scallop Crudo", "Yuzu, green apple, brown butter and finger lime", 34.00, "R", []],
    ["first", "Foie Gras Torchon", "Sauternes gel, brioche and pickled cherries", 38.00, "", []],
    ["first", "Heirloom Beetroot", "Goat curd, hazelnut and aged balsamic", 26.00, "", []],
    ["first", "Langoustine Bisque", "Cognac, crème fraîche and caviar", 32.00, "", []],
    ["first", "Spring Pea Velouté", "Mint, smoked ricotta and pea shoots", 22.00, "", []],
    ["mains", "Dry-Aged Duck Breast", "Honey-lavender glaze, salsify and cherry jus", 58.00, "B", ["cooking"]],
    ["mains", "Wagyu Beef Tenderloin", "Pommes soufflées, bone marrow and bordelaise", 82.00, "R", ["cooking", "supplements"]],
    ["mains", "Turbot", "Champagne beurre blanc, leeks and oscietra", 68.00, "", ["supplements"]],
    ["mains", "Lamb Saddle", "Smoked aubergine, harissa and lamb jus", 62.00, "S", ["cooking"]],
    ["mains", "Wild Mushroom Risotto", "Carnaroli, aged parmesan and truffle", 46.00, "", ["supplements"]],
    ["cheese", "Cheese Trolley", "Five farmhouse cheeses, quince and walnut bread", 28.00, "", []],
    ["cheese", "Grand Marnier Soufflé", "Crème anglaise, prepared to order (20 minutes)", 24.00, "B", []],
    ["cheese", "Chocolate Grand Cru", "Valrhona, salted caramel and cocoa nib", 22.00, "", []],
    ["cheese", "Petits Fours", "With coffee or tea", 14.00, "", []],
    ["wine", "Champagne, Blanc de Blancs", "By the glass", 32.00, "R", []],
    ["wine", "Burgundy Pinot Noir", "By the glass", 28.00, "", []],
    ["wine", "Sauternes", "Dessert wine, 75 ml", 24.00, "", []],
    ["wine", "Sparkling Mineral Water", "750 ml", 9.00, "", []]
  ],
  "tables": [
    {"section": "Dining Room", "shape": "round", "capacity": 2, "numbers": ["1", "2", "3", "4"]},
    {"section": "Dining Room", "shape": "round", "capacity": 4, "numbers": ["5", "6", "7", "8"]},
    {"section": "Chef's Table", "shape": "rectangle", "capacity": 8, "numbers": ["CT"]}
  ]
}
$doc$);
